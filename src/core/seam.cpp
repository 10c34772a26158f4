/*
 * Keeps the process-wide lists of seam tables and registries and turns them into the text of the
 * start-up map. Tables, entries and registries add themselves from their constructors; tables and
 * registries take themselves off in their destructors, all under one mutex. Readers copy a list
 * under that mutex and walk the copy after letting it go, so what they call may take the mutex
 * itself. The lists hold plain pointers and own nothing.
 */
#include "core/seam.h"

#include <algorithm>
#include <mutex>

#include "core/logs.h"
#include "core/registry.h"

namespace orv {

namespace {

// Made on first use, as are the two lists below: a table or registry with static lifetime can
// register from any source file whatever the initialisation order, and since its constructor makes
// these statics first, they are destroyed after it.
std::mutex& MapMutex() {
    static std::mutex m;
    return m;
}

std::vector<SeamTable*>& Tables() {
    static std::vector<SeamTable*> tables;
    return tables;
}

// Registry is a template, so a record keeps the object as an untyped pointer beside a function
// that casts it back to count its rows. The pointer also identifies the record for changes and
// removal.
struct RegistryRecord {
    const char* name;
    Subsystem declaredBy;
    size_t (*count)(const void*);
    const void* self;
    std::string (*missing)();
};

std::vector<RegistryRecord>& Registries() {
    static std::vector<RegistryRecord> registries;
    return registries;
}

std::atomic<bool> gMapLogged{false};

}  // namespace

const char* SubsystemName(Subsystem subsystem) {
    switch (subsystem) {
        case Subsystem::None: return "nobody";
        case Subsystem::Core: return "core";
        case Subsystem::Shell: return "shell";
        case Subsystem::DevicesFramework: return "devices/framework";
        case Subsystem::Engine: return "engine";
        case Subsystem::Layers: return "layers";
        case Subsystem::ColourFx: return "colourfx";
        case Subsystem::Outputs: return "outputs";
        case Subsystem::Library: return "library";
        case Subsystem::HudKit: return "hud/kit";
        case Subsystem::Control: return "control";
        case Subsystem::PixelMap: return "pixelmap";
        case Subsystem::Sequencer: return "sequencer";
        case Subsystem::Remote: return "remote";
        case Subsystem::LiveInput: return "liveinput";
        case Subsystem::Models: return "models";
        case Subsystem::HudPages: return "hud/pages";
        case Subsystem::DevicesMidi: return "devices/midi";
        case Subsystem::DevicesAv: return "devices/av";
        case Subsystem::DevicesMedia: return "devices/media";
        case Subsystem::App: return "app";
        case Subsystem::Test: return "test";
    }
    return "?";
}

// The SeamTable base is built before the members of a deriving struct, so entries_ is ready here
// and fills in declaration order.
SeamEntryBase::SeamEntryBase(SeamTable* table, const char* name) : table_(table), name_(name) {
    std::lock_guard<std::mutex> lock(MapMutex());
    table->entries_.push_back(this);
}

SeamTable::SeamTable(const char* name, Subsystem declaredBy) : name_(name), declaredBy_(declaredBy) {
    std::lock_guard<std::mutex> lock(MapMutex());
    Tables().push_back(this);
}

SeamTable::~SeamTable() {
    std::lock_guard<std::mutex> lock(MapMutex());
    auto& tables = Tables();
    tables.erase(std::remove(tables.begin(), tables.end(), this), tables.end());
}

bool SeamTable::AnyFilled() const {
    return std::any_of(entries_.begin(), entries_.end(), [](const SeamEntryBase* e) { return e->filled(); });
}

void SeamTable::Reset() {
    for (SeamEntryBase* e : entries_) e->Reset();
}

std::vector<SeamTable*> AllSeamTables() {
    std::lock_guard<std::mutex> lock(MapMutex());
    return Tables();
}

std::vector<std::string> UnfilledSeamEntries() {
    std::vector<std::string> out;
    for (const SeamTable* t : AllSeamTables())
        for (const SeamEntryBase* e : t->entries())
            if (!e->filled()) out.push_back(std::string(t->name()) + "." + e->name());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> SeamMapLines() {
    std::vector<SeamTable*> tables = AllSeamTables();
    // Sorts by the enum's order, lowest library first; stable, so tables of one library keep the
    // order they were made in.
    std::stable_sort(tables.begin(), tables.end(), [](const SeamTable* a, const SeamTable* b) {
        return a->declaredBy() < b->declaredBy();
    });
    std::vector<std::string> lines;
    for (const SeamTable* t : tables) {
        // "EngineHud (engine, 5/6): layers: glContextDrawCompositedLayers; unfilled: OrvaneIIIHUD"
        size_t filled = 0;
        // Groups stand in the order each filler first appears among the entries. With A and C
        // filled by Layers and B by nobody, an Engine table T gives "T (engine, 2/3 filled);
        // layers: A, C; unfilled: B".
        std::vector<std::pair<Subsystem, std::string>> byFiller;
        std::string unfilled;
        for (const SeamEntryBase* e : t->entries()) {
            if (!e->filled()) {
                unfilled += unfilled.empty() ? "" : ", ";
                unfilled += e->name();
                continue;
            }
            ++filled;
            auto at = std::find_if(byFiller.begin(), byFiller.end(),
                                   [&](const auto& p) { return p.first == e->filledBy(); });
            if (at == byFiller.end()) {
                byFiller.emplace_back(e->filledBy(), e->name());
            } else {
                at->second += ", ";
                at->second += e->name();
            }
        }
        std::string line = std::string(t->name()) + " (" + SubsystemName(t->declaredBy()) + ", " +
                           std::to_string(filled) + "/" + std::to_string(t->entries().size()) + " filled)";
        for (const auto& [who, names] : byFiller) line += std::string("; ") + SubsystemName(who) + ": " + names;
        if (!unfilled.empty()) line += "; unfilled: " + unfilled;
        lines.push_back(std::move(line));
    }
    std::vector<RegistryRecord> registries;
    {
        // Copied first because count and missing are callbacks: a missing function that asks for
        // AllRegistries would lock this non-recursive mutex twice if it were still held.
        std::lock_guard<std::mutex> lock(MapMutex());
        registries = Registries();
    }
    for (const RegistryRecord& r : registries) {
        std::string line = std::string("registry ") + r.name + " (" + SubsystemName(r.declaredBy) +
                           "): " + std::to_string(r.count(r.self)) + " rows";
        const std::string missing = r.missing ? r.missing() : std::string();
        if (!missing.empty()) line += "; unregistered: " + missing;
        lines.push_back(std::move(line));
    }
    return lines;
}

void LogSeamMap() {
    // The exchange sets the flag and reads its old value in one step, so of several simultaneous
    // callers one writes the map.
    if (gMapLogged.exchange(true)) return;
    const std::vector<std::string> lines = SeamMapLines();
    // The map is for developers: it goes to the start-up log (and its file), not to the operator.
    StartupLogDetail("Seam map: %zu tables, %zu entries unfilled\n", AllSeamTables().size(),
                     UnfilledSeamEntries().size());
    for (const std::string& line : lines) StartupLogDetail("  %s\n", line.c_str());
}

void ResetSeamMapLogged() { gMapLogged.store(false); }

void ResetAllSeams() {
    for (SeamTable* t : AllSeamTables()) t->Reset();
}

// Registry::Add calls this with its own mutex held, so nothing reached from here may add to that
// registry. The refused library is `by`; `first` is the one whose row stays.
void LogRegistryDuplicate(const char* registry, long key, Subsystem by, Subsystem first) {
    InitPrintfDEBUG_INIT("Registry %s: %s added key %ld again (kept the row of %s)\n", registry, SubsystemName(by),
                         key, SubsystemName(first));
}

// Keeps the name pointer, not a copy of the text, so the text must outlive the record.
void AddRegistryToMap(const char* name, Subsystem declaredBy, size_t (*count)(const void*), const void* self) {
    std::lock_guard<std::mutex> lock(MapMutex());
    Registries().push_back({name, declaredBy, count, self, nullptr});
}

// An unknown self changes nothing; a null function drops the note from the map line.
void SetRegistryMissingKeys(const void* self, std::string (*missing)()) {
    std::lock_guard<std::mutex> lock(MapMutex());
    for (RegistryRecord& r : Registries())
        if (r.self == self) r.missing = missing;
}

// The Registry destructor calls this before its members go, so a list copied afterwards no longer
// leads to the dying object.
void RemoveRegistryFromMap(const void* self) {
    std::lock_guard<std::mutex> lock(MapMutex());
    auto& regs = Registries();
    regs.erase(std::remove_if(regs.begin(), regs.end(), [&](const RegistryRecord& r) { return r.self == self; }),
               regs.end());
}

std::vector<RegistrySummary> AllRegistries() {
    std::vector<RegistryRecord> copy;
    {
        std::lock_guard<std::mutex> lock(MapMutex());
        copy = Registries();
    }
    std::vector<RegistrySummary> out;
    for (const auto& r : copy) out.push_back({r.name, r.declaredBy, r.count(r.self)});
    return out;
}

}  // namespace orv
