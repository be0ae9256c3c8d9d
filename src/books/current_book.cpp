#include "books/current_book.h"

#include <mutex>

namespace orlu::books {

namespace {

struct OpenBook {
  std::mutex mu;
  std::shared_ptr<db::Database> db;
  std::int64_t tenant_id = 0;
  std::string industry;  // empty until a book has been opened
};

OpenBook& state() {
  static OpenBook s;
  return s;
}

}  // namespace

Result<std::shared_ptr<db::Database>> psiGetDB() {
  auto& s = state();
  std::lock_guard lock(s.mu);
  if (!s.db) return fail(kNoBookOpen);
  return s.db;
}

std::int64_t psiCurrentTenantID() {
  auto& s = state();
  std::lock_guard lock(s.mu);
  return s.tenant_id;
}

std::string currentIndustry() {
  auto& s = state();
  std::lock_guard lock(s.mu);
  return s.industry;
}

BookContext currentBookContext() {
  auto& s = state();
  std::lock_guard lock(s.mu);
  return {s.db, s.industry};
}

void publishCurrentBook(std::int64_t tenant_id, std::shared_ptr<db::Database> db) {
  auto& s = state();
  std::lock_guard lock(s.mu);
  s.db = std::move(db);
  s.tenant_id = s.db ? tenant_id : 0;
}

void setCurrentIndustry(const std::string& industry_type) {
  auto& s = state();
  std::lock_guard lock(s.mu);
  s.industry = industry_type.empty() ? "general" : industry_type;
}

std::shared_ptr<db::Database> takeCurrentBook() {
  auto& s = state();
  std::lock_guard lock(s.mu);
  s.tenant_id = 0;
  return std::exchange(s.db, nullptr);
}

void resetCurrentIndustryForTests() {
  auto& s = state();
  std::lock_guard lock(s.mu);
  s.industry.clear();
}

}  // namespace orlu::books
