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

namespace orlu::books {

// The bcrypt cost of a book password's hash.
inline constexpr int kBcryptCost = 10;

// A bcrypt hash of cost kBcryptCost ("$2b$10$…").
[[nodiscard]] Result<std::string> hash_book_password(std::string_view password);
// The cost of the hashes made from now on in this process: kBcryptCost
// unless a test chose another (4 to 31). A hash keeps its cost, so every
// hash verifies whatever the cost is now.
void set_bcrypt_cost_for_tests(int cost);
// Whether `password` matches `hash`; any failure of the comparison is a mismatch.
bool book_password_matches(std::string_view password, const std::string& hash);

// Sets the open book's password; `current` must match the one it has.
[[nodiscard]] Status set_book_password(const std::filesystem::path& data_dir, const std::string& current,
                                       const std::string& new_password);

// Removes the open book's password; `current` must match it.
[[nodiscard]] Status remove_book_password(const std::filesystem::path& data_dir, const std::string& current);

// Whether `password` opens book `id`: not needed when it has none.
enum class PasswordCheck { not_needed, passed };
[[nodiscard]] Result<PasswordCheck> verify_book_password(const std::filesystem::path& data_dir, std::int64_t id,
                                                         const std::string& password);

// Whether book `id` has a password (after a change still under way).
[[nodiscard]] Result<bool> book_has_password(const std::filesystem::path& data_dir, std::int64_t id);

// Clears a password an older program remembered for book `id`.
[[nodiscard]] Status forget_remembered_password(const std::filesystem::path& data_dir, std::int64_t id);

}  // namespace orlu::books
