// Calls from a lower subsystem up into a higher one go through a seam: a table of named entries
// that the lower subsystem declares and calls, and that the higher subsystem fills when the
// program wires itself together at start-up (src/app/wiring.cpp calls every library's own
// Register...() function). Until an entry is filled it runs its default, which does nothing and
// answers zero, false or null unless the table gives another default.
//
// A table is a struct deriving from SeamTable whose members are SeamFn entries:
//
//     struct EngineHudSeam : SeamTable {
//         EngineHudSeam() : SeamTable("EngineHud", Subsystem::Engine) {}
//         SeamFn<void(ONEGLOUTPUT*)> OrvaneIIIHUD{this, "OrvaneIIIHUD"};
//         SeamFn<float(int32_t)> GetRate{this, "GetRate", [](int32_t) { return 60.0f; }};
//     };
//     EngineHudSeam& EngineHud();                         // one instance, in the declaring library
//
//     EngineHud().OrvaneIIIHUD(output);                   // a call, from any thread
//     SeamFiller fill(Subsystem::Hud);                    // in the filler's register.cpp
//     fill(EngineHud().OrvaneIIIHUD, &DrawTheHud);        // type-checked: the signature must match
//
// Every table registers itself; the start-up log prints the seam map once (LogSeamMap): every
// table, which subsystem filled each entry and which entries nobody filled.
//
// Threads: an entry is read from any thread (the real-time tick, the render task, port tasks).
// Filling publishes the new function with one atomic store; a reader sees the old or the new
// function, never a torn one.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace orv {

// The libraries of the program, lowest first; the seam map names them.
enum class Subsystem : uint8_t {
    None,
    Core,
    Shell,
    DevicesFramework,
    Engine,
    Layers,
    ColourFx,
    Outputs,
    Library,
    HudKit,
    Control,
    PixelMap,
    Sequencer,
    Remote,
    LiveInput,
    Models,
    HudPages,
    DevicesMidi,
    DevicesAv,
    DevicesMedia,
    App,   // the program's own wiring between sibling libraries (src/app/wiring.cpp)
    Test,  // a test's stand-in for a part the program does not have
};
const char* SubsystemName(Subsystem subsystem);

class SeamTable;

// What the seam map needs of an entry, whatever its signature.
class SeamEntryBase {
public:
    SeamEntryBase(const SeamEntryBase&) = delete;
    SeamEntryBase& operator=(const SeamEntryBase&) = delete;

    const char* name() const { return name_; }
    const SeamTable& table() const { return *table_; }
    bool filled() const { return filledBy_.load(std::memory_order_acquire) != Subsystem::None; }
    Subsystem filledBy() const { return filledBy_.load(std::memory_order_acquire); }
    virtual void Reset() = 0;
    // Whether the table gave the entry a default of its own (not "do nothing, answer zero").
    virtual bool HasOwnDefault() const = 0;
    // Calls the entry's default with zero or null arguments and answers its result as a number
    // (0 for void, a pointer as 0 or 1). Nothing when an argument or the result is not a number,
    // pointer or enum (such entries are not called). Tests.
    virtual std::optional<long> CallDefaultWithZeroArguments() const = 0;

protected:
    SeamEntryBase(SeamTable* table, const char* name);
    ~SeamEntryBase() = default;

    SeamTable* const table_;
    const char* const name_;
    std::atomic<Subsystem> filledBy_{Subsystem::None};
};

template <typename Signature>
class SeamFn;

template <typename R, typename... A>
class SeamFn<R(A...)> final : public SeamEntryBase {
public:
    using Fn = R (*)(A...);

    SeamFn(SeamTable* table, const char* name, Fn fallback = &Nothing)
        : SeamEntryBase(table, name), default_(fallback ? fallback : &Nothing), fn_(default_) {}

    R operator()(A... args) const { return fn_.load(std::memory_order_acquire)(std::forward<A>(args)...); }

    // The function the next call runs (the default until filled).
    Fn get() const { return fn_.load(std::memory_order_acquire); }
    Fn fallback() const { return default_; }

    // A null function puts the default back.
    void Fill(Fn fn, Subsystem by) {
        if (fn == nullptr) {
            Reset();
            return;
        }
        fn_.store(fn, std::memory_order_release);
        filledBy_.store(by, std::memory_order_release);
    }
    void Reset() override {
        fn_.store(default_, std::memory_order_release);
        filledBy_.store(Subsystem::None, std::memory_order_release);
    }
    bool HasOwnDefault() const override { return default_ != &Nothing; }
    std::optional<long> CallDefaultWithZeroArguments() const override {
        if constexpr (!(IsScalar<A>() && ...) || !(std::is_void_v<R> || IsScalar<R>())) {
            return std::nullopt;
        } else if constexpr (std::is_void_v<R>) {
            default_(std::remove_cvref_t<A>{}...);
            return 0;
        } else if constexpr (std::is_pointer_v<R>) {
            return default_(std::remove_cvref_t<A>{}...) != nullptr ? 1 : 0;
        } else {
            return static_cast<long>(default_(std::remove_cvref_t<A>{}...));
        }
    }

private:
    template <typename T>
    static constexpr bool IsScalar() {
        using V = std::remove_cvref_t<T>;
        constexpr bool bindsZero = !std::is_lvalue_reference_v<T> || std::is_const_v<std::remove_reference_t<T>>;
        return bindsZero && (std::is_arithmetic_v<V> || std::is_enum_v<V> || std::is_pointer_v<V>);
    }
    static R Nothing(A...) {
        if constexpr (!std::is_void_v<R>) return R{};
    }

    const Fn default_;
    std::atomic<Fn> fn_;
};

// The base of every seam table: its name, the library that declares (and calls) it, and its
// entries in declaration order. Tables live for the whole process.
class SeamTable {
public:
    SeamTable(const char* name, Subsystem declaredBy);
    SeamTable(const SeamTable&) = delete;
    SeamTable& operator=(const SeamTable&) = delete;

    const char* name() const { return name_; }
    Subsystem declaredBy() const { return declaredBy_; }
    const std::vector<SeamEntryBase*>& entries() const { return entries_; }
    bool AnyFilled() const;
    // Every entry back to its default (tests that start their world anew).
    void Reset();

private:
    friend class SeamEntryBase;
    const char* const name_;
    const Subsystem declaredBy_;
    std::vector<SeamEntryBase*> entries_;

protected:
    ~SeamTable();
};

// Fills entries in the name of one library: `fill(table.Entry, &Function)`. The function's type
// must be the entry's exact signature (a capture-less lambda converts).
class SeamFiller {
public:
    explicit SeamFiller(Subsystem by) : by_(by) {}
    template <typename R, typename... A>
    void operator()(SeamFn<R(A...)>& entry, std::type_identity_t<R (*)(A...)> fn) const {
        entry.Fill(fn, by_);
    }
    Subsystem by() const { return by_; }

private:
    Subsystem by_;
};

// Every table that exists, in the order they were made.
std::vector<SeamTable*> AllSeamTables();
// "Table.Entry" for every entry nobody filled, sorted.
std::vector<std::string> UnfilledSeamEntries();
// The seam map as text lines: one line per table.
std::vector<std::string> SeamMapLines();
// Writes the seam map into the start-up log once (later calls do nothing until ResetSeamMapLogged).
void LogSeamMap();
void ResetSeamMapLogged();
// Every entry of every table back to its default (tests).
void ResetAllSeams();

}  // namespace orv
