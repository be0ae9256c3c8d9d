#pragma once
// Protection of secrets for the current user: the stand-in for the system's
// per-user data protection. A 32-byte random key lives in "psi_user.key"
// (mode 0600) in the folder $XDG_DATA_HOME/ORLU, else $HOME/.local/share/ORLU
// (mode 0700), made on first use; secrets are sealed under it with
// AES-256-GCM, so that a copied file is of no use to another user.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.h"

namespace orlu::platform {

// The folder of the key.
std::filesystem::path user_secret_dir();

// `plain` sealed for the current user, as text: "psiseal1:" followed by the
// base64 form of the 12-byte nonce, the ciphertext and the 16-byte tag.
// Makes the key when there is none.
[[nodiscard]] Result<std::string> seal_for_user(std::string_view plain);

// Opens a text made by seal_for_user. Fails when the text is not of that
// form, when there is no key, or when it was sealed under another key.
[[nodiscard]] Result<std::string> unseal_for_user(std::string_view sealed);

// Writes a file whole, readable and writable by the owner only (0600): the
// bytes go to a new file beside the target, made with that mode, which then
// replaces the target, so a reader never sees half a file and a failed
// write leaves the old content.
[[nodiscard]] Status write_private_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace orlu::platform
