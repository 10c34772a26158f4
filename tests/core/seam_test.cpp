/*
 * Checks seam tables, whose entries answer with a default until a subsystem fills them, and the
 * keyed registry. The seam tests share one table that lives for the whole run, so a fill made in
 * one test would carry into the next; each of them resets the table before using it. Fills go
 * through a filler that carries its subsystem, and that name comes back in the entry and in the
 * map text. The registry test builds its own registry and compares an old snapshot of the rows
 * with the live ones.
 */
#include "core/seam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "core/registry.h"

namespace orv {
namespace {

struct ProbeSeam : SeamTable {
    ProbeSeam() : SeamTable("ProbeSeam", Subsystem::Core) {}
    // Declaration order matters: the map text lists unfilled entries in this order, Notify before
    // Add.
    SeamFn<void(int)> Notify{this, "Notify"};
    SeamFn<int(int, int)> Add{this, "Add"};
    SeamFn<float()> Rate{this, "Rate", [] { return 60.0f; }};
    SeamFn<const char*()> Name{this, "Name"};
};

ProbeSeam& Probe() {
    static ProbeSeam seam;
    return seam;
}

std::atomic<int> gNotified{0};

TEST(SeamTest, DefaultsAnswerZeroOrTheirOwnValueUntilFilled) {
    Probe().Reset();
    Probe().Notify(3);  // does nothing
    EXPECT_EQ(Probe().Add(2, 3), 0);
    EXPECT_FLOAT_EQ(Probe().Rate(), 60.0f);
    EXPECT_EQ(Probe().Name(), nullptr);
    EXPECT_FALSE(Probe().AnyFilled());

    SeamFiller fill(Subsystem::Layers);
    fill(Probe().Add, [](int a, int b) { return a + b; });
    fill(Probe().Notify, [](int v) { gNotified = v; });
    EXPECT_EQ(Probe().Add(2, 3), 5);
    Probe().Notify(7);
    EXPECT_EQ(gNotified.load(), 7);
    EXPECT_EQ(Probe().Add.filledBy(), Subsystem::Layers);
    EXPECT_FALSE(Probe().Rate.filled());

    // A null function puts the default back.
    Probe().Add.Fill(nullptr, Subsystem::Layers);
    EXPECT_EQ(Probe().Add(2, 3), 0);
    EXPECT_FALSE(Probe().Add.filled());
    Probe().Reset();
    EXPECT_FALSE(Probe().Notify.filled());
}

TEST(SeamTest, TheMapNamesEveryTableItsFillersAndWhatIsUnfilled) {
    Probe().Reset();
    SeamFiller(Subsystem::Outputs)(Probe().Rate, [] { return 50.0f; });
    SeamFiller(Subsystem::Remote)(Probe().Name, [] { return "x"; });

    const auto unfilled = UnfilledSeamEntries();
    // Binary search needs sorted input, so these checks also rely on the names coming back in
    // order.
    EXPECT_TRUE(std::binary_search(unfilled.begin(), unfilled.end(), std::string("ProbeSeam.Add")));
    EXPECT_TRUE(std::binary_search(unfilled.begin(), unfilled.end(), std::string("ProbeSeam.Notify")));
    EXPECT_FALSE(std::binary_search(unfilled.begin(), unfilled.end(), std::string("ProbeSeam.Rate")));

    const auto lines = SeamMapLines();
    // The blank after the name keeps a table whose name merely begins with ProbeSeam from
    // matching.
    auto line = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("ProbeSeam ", 0) == 0; });
    ASSERT_NE(line, lines.end());
    // An entry's own default does not count as filled: Rate is in the 2 of 4 only because it was
    // filled above.
    EXPECT_EQ(*line, "ProbeSeam (core, 2/4 filled); outputs: Rate; remote: Name; unfilled: Notify, Add");
    Probe().Reset();
}

// Readers on other threads see the default or the filled function, never anything else.
TEST(SeamTest, FillingWhileOtherThreadsCallIsSafe) {
    Probe().Reset();
    std::atomic<bool> stop{false};
    std::atomic<long> bad{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const int v = Probe().Add(20, 22);
            // 0 is the default's answer and 42 the filler's, 20 + 22.
            if (v != 0 && v != 42) ++bad;
        }
    });
    SeamFiller fill(Subsystem::Test);
    for (int i = 0; i < 2000; ++i) {
        fill(Probe().Add, [](int a, int b) { return a + b; });
        Probe().Add.Reset();
    }
    // The reader loops until this is set, so it must come before the join.
    stop = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
}

struct StepRow {
    int value;
};

TEST(SeamTest, RegistryKeepsKeyOrderRefusesDuplicatesAndKeepsOldSnapshots) {
    Registry<StepRow> steps("probe steps", Subsystem::Engine);
    EXPECT_TRUE(steps.Add(30, {3}, Subsystem::Layers));
    EXPECT_TRUE(steps.Add(10, {1}, Subsystem::Outputs));
    auto before = steps.Rows();
    EXPECT_TRUE(steps.Add(20, {2}, Subsystem::Control));
    EXPECT_FALSE(steps.Add(20, {99}, Subsystem::Remote));  // first row kept

    ASSERT_EQ(steps.size(), 3u);
    std::vector<int> order;
    for (const auto& e : steps.Rows()) order.push_back(e.row.value);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(steps.Find(20)->value, 2);
    EXPECT_EQ(steps.Rows()[1].by, Subsystem::Control);
    EXPECT_EQ(steps.Find(25), nullptr);
    // A walker that took the rows before the add still walks its own two rows.
    ASSERT_EQ(before.size(), 2u);
    // Index 1 is still key 30 here, while in the live rows it is now key 20.
    EXPECT_EQ(before[1].row.value, 3);

    const auto regs = AllRegistries();
    auto it = std::find_if(regs.begin(), regs.end(), [](const RegistrySummary& r) { return std::string(r.name) == "probe steps"; });
    ASSERT_NE(it, regs.end());
    EXPECT_EQ(it->rows, 3u);
}

}  // namespace
}  // namespace orv
