// The protected password store: secrets kept per (service, account) outside the settings files.
// Two backends, chosen by a setting: the desktop keyring through libsecret (where a Secret
// Service runs on the session bus) and a file that only the user may read (mode 0600) in a
// folder the caller names; the file is the stand-in on machines without a keyring, and the
// keyring backend falls back to it when no Secret Service answers.
//
// Secrets never reach a log through this layer: errors name the service and account only.
// Any thread; the calls are serialised inside the layer.
#pragma once

#include <optional>
#include <string>

namespace orv::platform {

enum class CredentialBackend { File, Keyring };

// Where the file backend keeps its file (a folder; the file is "credentials" inside it, made on
// the first store) and which backend the calls use. Until configured: the file backend with no
// folder, so every call fails.
void ConfigureCredentialStore(CredentialBackend backend, const std::string& fileFolder);
CredentialBackend CredentialStoreBackend();
// True when the keyring answered the last call (false on the file backend).
bool CredentialKeyringAnswered();

// Stores (replaces) a secret; false when it could not be kept.
bool StoreCredential(const std::string& service, const std::string& account, const std::string& secret);
// The secret, or nothing when none is stored (or the store cannot be read).
std::optional<std::string> LookupCredential(const std::string& service, const std::string& account);
// Forgets a secret; true when nothing is stored for it afterwards.
bool EraseCredential(const std::string& service, const std::string& account);

// The text a window or a log shows for a secret: one '*' per character, at most 16.
std::string MaskedCredential(const std::string& secret);

}  // namespace orv::platform
