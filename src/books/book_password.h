#pragma once
// Book passwords: 4 to 32 bytes of UTF-8, kept in the registry only as a
// bcrypt hash of cost 10. Setting and removing work on the open book;
// verifying and asking on any registered book. Remembered passwords are never
// kept: a stored one is cleared wherever it is found.
//
// The stored file of a sealed book follows its password: setting a new one
// seals the stored file again under the new password's key, removing it
// unseals the file and the book reopens as a plain one.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/psi_result.h"

namespace orlu::books {

// A bcrypt hash of cost 10 ("$2b$10$…").
[[nodiscard]] Result<std::string> hash_book_password(std::string_view password);
// Whether `password` matches `hash`; any failure of the comparison is a mismatch.
bool book_password_matches(std::string_view password, const std::string& hash);

PsiResult PsiSetTenantPassword(const std::filesystem::path& data_dir, const std::string& current,
                               const std::string& new_password);
PsiResult PsiRemoveTenantPassword(const std::filesystem::path& data_dir, const std::string& current);
PsiResult PsiVerifyTenantPassword(const std::filesystem::path& data_dir, std::int64_t id, const std::string& password);
PsiResult PsiCheckTenantHasPassword(const std::filesystem::path& data_dir, std::int64_t id);
PsiResult PsiSaveRememberedPassword(const std::filesystem::path& data_dir, std::int64_t id);
PsiResult PsiGetRememberedPassword();

}  // namespace orlu::books
