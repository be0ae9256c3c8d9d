// The industry list, the current industry and the module-action entry.
#include "app/bindings.h"
#include "app/module_action_answer.h"
#include "books/current_book.h"
#include "industry/action_entry.h"

namespace orlu {

namespace {

// The open book's database and the current industry, read together.
industry::BookView current_book_view() {
  auto book = books::current_book_context();
  industry::BookView view{.db = std::move(book.db), .industry = std::move(book.industry)};
  if (!*view.db) view.db = fail(books::kNoBookOpen);
  return view;
}

}  // namespace

void register_industry_bindings(App&, BindingTable& t) {
  t.bind("PsiListIndustries", [] { return industry::list_industries(); });
  t.bind("PsiGetCurrentIndustry", [] { return industry::current_industry(current_book_view()); });
  t.bind("PsiIndustryCall", [](std::string action, std::string params) {
    return module_action_answer(industry::run_action(current_book_view(), action, params));
  });
}

}  // namespace orlu
