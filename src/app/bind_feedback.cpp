// User feedback to the cloud service: submit, list one's own, upload screenshots.
#include <string>

#include "app/bindings.h"
#include "app/cloud_answers.h"
#include "cloud/feedback.h"

namespace orlu {

namespace {

// The service's reply stands as it is; a reply of a submission it took that
// cannot be read counts as accepted.
PsiFeedbackResult submit_answer(const Result<std::optional<cloud::FeedbackReply>>& r) {
  if (!r) return {false, user_text(r.error()), {}};
  if (!*r) return {true, "反馈已提交", {}};
  return {(*r)->success, (*r)->message, (*r)->id};
}

PsiMyFeedbackResult my_feedback_answer(Result<std::vector<cloud::PsiFeedbackItem>> r) {
  if (!r) return {false, user_text(r.error()), {}};
  return {true, {}, std::move(*r)};
}

PsiImageUploadResult upload_answer(Result<cloud::ImageUploadReply> r) {
  if (!r) return {false, user_text(r.error()), {}};
  return {r->success, std::move(r->message), std::move(r->urls)};
}

}  // namespace

void register_feedback_bindings(App& app, BindingTable& t) {
  t.bind("PsiSubmitFeedback", [](Json request) {
    return submit_answer(cloud::submit_feedback(cloud::read_lenient<cloud::PsiFeedbackRequest>(request)));
  });
  t.bind("PsiGetMyFeedback", [](std::string contact) { return my_feedback_answer(cloud::my_feedback(contact)); });
  t.bind("PsiPickAndUploadFeedbackImages",
         [&app] { return upload_answer(cloud::pick_and_upload_feedback_images(app.ctx().window, app.ctx().dialogs)); });
}

}  // namespace orlu
