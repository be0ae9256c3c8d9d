// User feedback to the cloud service: submit, list one's own, upload screenshots.
#include <string>

#include "app/bindings.h"
#include "cloud/feedback.h"

namespace orlu {

void register_feedback_bindings(App& app, BindingTable& t) {
  t.bind("PsiSubmitFeedback", [](Json request) {
    return cloud::PsiSubmitFeedback(cloud::read_lenient<cloud::PsiFeedbackRequest>(request));
  });
  t.bind("PsiGetMyFeedback", [](std::string contact) { return cloud::PsiGetMyFeedback(contact); });
  t.bind("PsiPickAndUploadFeedbackImages",
         [&app] { return cloud::PsiPickAndUploadFeedbackImages(app.ctx().window, app.ctx().dialogs); });
}

}  // namespace orlu
