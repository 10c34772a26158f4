/*
 * Keeps secrets under a (service, account) pair, in the desktop keyring through libsecret or in a
 * text file. Store, lookup and erase take gMutex, try the keyring when KeyringUsable allows it,
 * and go on to the file when the keyring call fails. On the file side a change reads the whole
 * file into a map, alters one entry and writes the map back, so the lock has to span both steps.
 * ConfigureCredentialStore comes first, since the file helpers fail while gFolder is empty.
 */
#include "platform/credentials/credentials.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>

namespace orv::platform {

namespace {

// Guards the three variables below. The helpers in this namespace read them without locking, so
// the public functions hold it around those calls; it is not recursive, so they must not call one
// another.
std::mutex gMutex;
CredentialBackend gBackend = CredentialBackend::File;
std::string gFolder;
bool gKeyringAnswered = false;

const SecretSchema* Schema() {
    static const SecretSchema schema = {
        "org.orvanetz.Password",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// ---- The file stand-in: one line per secret, "service TAB account TAB hex(secret)" ---------------

std::string Hex(const std::string& s) {
    // Two digits per byte, high half first: 'J' is 0x4a and gives "4a". In hex, a tab or line end
    // inside a secret cannot break the line format.
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}
// Reverses Hex and accepts lowercase digits in pairs: "4a" gives 4 * 16 + 10 = 74, 'J'. Empty text
// is a valid empty secret. After a failure out may hold a partial result.
bool Unhex(const std::string& h, std::string& out) {
    if (h.size() % 2 != 0) return false;
    out.clear();
    auto v = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    for (size_t i = 0; i < h.size(); i += 2) {
        const int a = v(h[i]), b = v(h[i + 1]);
        if (a < 0 || b < 0) return false;
        out += static_cast<char>(a * 16 + b);
    }
    return true;
}
// Service and account texts never hold a tab or a line end in the file.
std::string Clean(const std::string& s) {
    std::string out;
    for (char c : s) out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
    return out;
}

using Entries = std::map<std::pair<std::string, std::string>, std::string>;

std::filesystem::path FilePath() { return std::filesystem::path(gFolder) / "credentials"; }

bool ReadFile(Entries& entries) {
    entries.clear();
    if (gFolder.empty()) return false;
    std::ifstream in(FilePath());
    if (!in) return true;  // nothing stored yet
    std::string line;
    // Lines without two tabs or with bad hex are skipped, so the next WriteFile drops them. For a
    // repeated key the last line wins.
    while (std::getline(in, line)) {
        const size_t a = line.find('\t');
        const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos) continue;
        std::string secret;
        if (!Unhex(line.substr(b + 1), secret)) continue;
        // For "mail TAB bob TAB 6869", a is 4 and b is 8: the service is "mail", the account is
        // the 3 characters from 5, and the secret is "hi".
        entries[{line.substr(0, a), line.substr(a + 1, b - a - 1)}] = secret;
    }
    return true;
}

// Written to a temporary file made 0600 before any byte goes in, then renamed over the old one.
bool WriteFile(const Entries& entries) {
    if (gFolder.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(gFolder, ec);
    const std::string path = FilePath().string();
    const std::string temp = path + ".tmp";
    // The mode given here counts only when the file is created. A temporary file left from an
    // earlier run keeps its old mode, hence the fchmod before the write.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    std::string text;
    for (const auto& [key, secret] : entries) text += key.first + "\t" + key.second + "\t" + Hex(secret) + "\n";
    bool ok = true;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // fsync stands first so that it runs even after a failed write. The data must be on disk
    // before the rename, or a crash could leave the real name with incomplete content.
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    ::chmod(path.c_str(), 0600);
    return true;
}

// ---- The keyring ---------------------------------------------------------------------------------

bool KeyringUsable() {
    // Without a session bus libsecret would try to start one; the file stands in instead.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return gBackend == CredentialBackend::Keyring && bus != nullptr && *bus != 0;
}

bool KeyringStore(const std::string& service, const std::string& account, const std::string& secret) {
    GError* error = nullptr;
    const std::string label = service + " " + account;
    const gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                                   nullptr, &error, "service", service.c_str(), "account",
                                                   account.c_str(), nullptr);
    if (error != nullptr) g_error_free(error);
    return ok != 0;
}

std::optional<std::string> KeyringLookup(const std::string& service, const std::string& account, bool& answered) {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(Schema(), nullptr, &error, "service", service.c_str(), "account",
                                                account.c_str(), nullptr);
    // A null secret without an error means the keyring answered that nothing is stored; callers
    // must be able to tell that from a failed call.
    answered = error == nullptr;
    if (error != nullptr) g_error_free(error);
    if (secret == nullptr) return std::nullopt;
    std::string out(secret);
    secret_password_free(secret);
    return out;
}

bool KeyringErase(const std::string& service, const std::string& account) {
    GError* error = nullptr;
    secret_password_clear_sync(Schema(), nullptr, &error, "service", service.c_str(), "account", account.c_str(),
                               nullptr);
    // Success is judged by the error alone, so erasing a secret that was not there also counts as
    // done.
    const bool ok = error == nullptr;
    if (error != nullptr) g_error_free(error);
    return ok;
}

}  // namespace

void ConfigureCredentialStore(CredentialBackend backend, const std::string& fileFolder) {
    std::lock_guard lock(gMutex);
    gBackend = backend;
    gFolder = fileFolder;
    gKeyringAnswered = false;
}

CredentialBackend CredentialStoreBackend() {
    std::lock_guard lock(gMutex);
    return gBackend;
}

bool CredentialKeyringAnswered() {
    std::lock_guard lock(gMutex);
    return gKeyringAnswered;
}

bool StoreCredential(const std::string& service, const std::string& account, const std::string& secret) {
    std::lock_guard lock(gMutex);
    if (KeyringUsable()) {
        gKeyringAnswered = KeyringStore(service, account, secret);
        if (gKeyringAnswered) return true;
    }
    Entries entries;
    if (!ReadFile(entries)) return false;
    entries[{Clean(service), Clean(account)}] = secret;
    return WriteFile(entries);
}

std::optional<std::string> LookupCredential(const std::string& service, const std::string& account) {
    std::lock_guard lock(gMutex);
    if (KeyringUsable()) {
        bool answered = false;
        std::optional<std::string> s = KeyringLookup(service, account, answered);
        gKeyringAnswered = answered;
        // "Not stored" is an answer too and is returned as it is; the file is read only when the
        // lookup itself failed.
        if (answered) return s;
    }
    Entries entries;
    if (!ReadFile(entries)) return std::nullopt;
    // The key must be cleaned just as in StoreCredential, or a name with a tab would not be found
    // again. The keyring gets the names unchanged.
    const auto it = entries.find({Clean(service), Clean(account)});
    if (it == entries.end()) return std::nullopt;
    return it->second;
}

bool EraseCredential(const std::string& service, const std::string& account) {
    std::lock_guard lock(gMutex);
    if (KeyringUsable()) {
        gKeyringAnswered = KeyringErase(service, account);
        if (gKeyringAnswered) return true;
    }
    Entries entries;
    if (!ReadFile(entries)) return false;
    // Nothing was removed, so the file needs no rewriting.
    if (entries.erase({Clean(service), Clean(account)}) == 0) return true;
    return WriteFile(entries);
}

std::string MaskedCredential(const std::string& secret) { return std::string(std::min<size_t>(secret.size(), 16), '*'); }

}  // namespace orv::platform
