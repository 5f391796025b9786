/*
 * Tests the scene's thing list with gtest. It covers ids, ordering by sort level, the think,
 * render and purge passes, re-sorting, message broadcast, the shared iterator, teardown and the
 * bound on live things. Probe derives from the thing and appends each think, render, message and
 * destruction to a journal owned by the fixture. Its on_think and on_destroy hooks let a test
 * change the list from inside a pass. Order reads the chain from p_first to show where things were
 * placed. The fixture resets the global pause level before and after each test, since several
 * tests change it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "scene/thing.h"
#include "scene/thing_list.h"
#include "script/script_engine.h"
#include "shell/app_context.h"
#include "support/log_capture.h"

namespace {

// A thing that records what happens to it in a shared journal.
class Probe : public CThing {
public:
    // Sets type directly on i_type because no setter is used for it. The level goes through
    // SetSortLevel, so a new probe also carries whatever re-sort flag that call leaves.
    Probe(std::vector<std::string>* journal, const char* name, int level = 0, int type = 0)
        : journal_(journal) {
        SetName(name);
        SetSortLevel(level);
        i_type = type;
    }
    // The destructor entry is prefixed with a tilde so tests can tell deletion order apart from
    // think and render entries. on_destroy runs after the journal entry, letting a test act on the
    // list from within a purge or DeleteAll.
    ~Probe() override {
        if (journal_) journal_->push_back(std::string("~") + st_name);
        if (on_destroy) on_destroy();
    }
    void Think() override {
        if (journal_) journal_->push_back(std::string("think ") + st_name);
        if (on_think) on_think();
    }
    void Render() override {
        if (journal_) journal_->push_back(std::string("render ") + st_name);
    }
    // Journals the message and then forwards it to the base handler, so the base behaviour, such
    // as the kill message setting b_kill, still applies.
    void HandleMessage(int* msg, void* param) override {
        if (journal_) journal_->push_back(std::string("msg ") + st_name);
        CThing::HandleMessage(msg, param);
    }

    std::function<void()> on_think;
    std::function<void()> on_destroy;

private:
    std::vector<std::string>* journal_;
};

// Walks the nodes from p_first through p_next and collects each thing's name. The result is the
// list's current order, which is also the order of the think and render passes.
std::vector<std::string> Order(CThingList& list) {
    std::vector<std::string> names;
    for (ThingNode* node = list.p_first; node; node = node->p_next) names.push_back(node->p_thing->GetName());
    return names;
}

using Names = std::vector<std::string>;

// The bound of the things' row of the scripts' account.
const int32_t kMaxThings = int32_t(CScriptAccount().Terms(ScriptRow::Things).bound);

// Member order matters for teardown: members are destroyed in reverse, so the list goes first
// while the journal, the engine and the log capture are still alive for the probes' destructors.
class ThingListTest : public ::testing::Test {
protected:
    void SetUp() override { g_app.i_pause_level = 0; }
    void TearDown() override { g_app.i_pause_level = 0; }
    // Creates a probe bound to the fixture's journal and lists it. The list then owns it and
    // deletes it on purge or DeleteAll, so tests never delete probes themselves.
    Probe* Add(const char* name, int level = 0, int type = 0) {
        auto* probe = new Probe(&journal, name, level, type);
        list.AddThing(probe);
        return probe;
    }
    LogCapture log;
    // Whose account holds the things (destroyed after the list).
    CScriptEngine engine;
    std::vector<std::string> journal;
    CThingList list;
};

// Ids come from a counter held by the list: a, b and the new thing get 1, 2 and 3 even though b
// was purged in between, so id 2 is not handed out again.
TEST_F(ThingListTest, IdsStartAtOneAndAreNeverReused) {
    Probe* a = Add("a");
    Probe* b = Add("b");
    EXPECT_EQ(a->i_id, 1);
    EXPECT_EQ(b->i_id, 2);
    EXPECT_EQ(a->p_list, &list);
    b->b_kill = 1;
    // ThinkAll purges killed things before thinking, which is why b can no longer be found
    // afterwards.
    list.ThinkAll();
    EXPECT_EQ(list.FindById(2), nullptr);
    EXPECT_EQ(list.AddThing(new CThing), 3);
}

// A thing carries its own node, so listing it twice would link that node into the chain again.
TEST_F(ThingListTest, ThingListedAlreadyIsRefusedAndListedOnce) {
    Probe* a = Add("a");
    Add("b");
    // Re-adding a listed thing returns -1 with an error and leaves its id and position unchanged:
    // b still comes first as the newer of two level-0 things.
    EXPECT_EQ(list.AddThing(a), -1);
    EXPECT_TRUE(log.HasError("Thing 1 is listed already; not added again."));
    EXPECT_EQ(a->i_id, 1);
    EXPECT_EQ(Order(list), (Names{"b", "a"}));
    CThingList other;
    // A different list refuses the thing too, because its p_list already points to the first list,
    // and stays empty.
    EXPECT_EQ(other.AddThing(a), -1);
    EXPECT_EQ(other.p_first, nullptr);
    list.DeleteAll();
    EXPECT_EQ(journal, (Names{"~b", "~a"}));
}

// Things are placed in ascending sort level, and among equal levels the newest comes first. Here
// C, B and A at level 0 come out reversed, between -5 and 5. RenderAll draws in that same order.
TEST_F(ThingListTest, AscendingLevelsWithNewestFirstAmongEquals) {
    Add("A");
    Add("B");
    Add("C");
    Add("five", 5);
    Add("minus", -5);
    EXPECT_EQ(Order(list), (Names{"minus", "C", "B", "A", "five"}));
    list.RenderAll();
    EXPECT_EQ(journal, (Names{"render minus", "render C", "render B", "render A", "render five"}));
}

// A thing added during ThinkAll is reached in the same pass only if it lands after the thing
// currently thinking. Level 10 goes behind the parent. Level 0 goes in front of the parent as the
// newest among equals, and level -1 goes further in front, so both wait for the next step.
TEST_F(ThingListTest, ThingAddedDuringThinkThinksInSameStepOnlyWhenBehind) {
    Probe* parent = Add("parent", 0);
    int added = 0;
    parent->on_think = [&] {
        // The counter makes the hook add children only on the first think, so the second ThinkAll
        // shows the settled order.
        if (added++) return;
        list.AddThing(new Probe(&journal, "behind", 10));
        list.AddThing(new Probe(&journal, "equal", 0));
        list.AddThing(new Probe(&journal, "front", -1));
    };
    list.ThinkAll();
    EXPECT_EQ(journal, (Names{"think parent", "think behind"}));
    journal.clear();
    list.ThinkAll();
    EXPECT_EQ(journal, (Names{"think front", "think equal", "think parent", "think behind"}));
}

// Setting b_kill only marks the thing. It keeps thinking, being found by id or name, and rendering
// until the next ThinkAll, which deletes it before any thing thinks.
TEST_F(ThingListTest, KilledThingStaysFindableUntilNextStepPurges) {
    Probe* killer = Add("killer", 0);
    Probe* victim = Add("victim", 1);
    killer->on_think = [&] { victim->b_kill = 1; };
    list.ThinkAll();
    // Killed during the pass: still thinks behind the killer, still found and drawn.
    EXPECT_EQ(journal, (Names{"think killer", "think victim"}));
    EXPECT_EQ(list.FindById(victim->i_id), victim);
    EXPECT_EQ(list.FindByName("VICTIM"), victim);
    journal.clear();
    list.RenderAll();
    EXPECT_EQ(journal, (Names{"render killer", "render victim"}));
    journal.clear();
    killer->on_think = nullptr;
    list.ThinkAll();
    // The victim's destructor entry comes before the killer's think because the purge runs at the
    // start of the step.
    EXPECT_EQ(journal, (Names{"~victim", "think killer"}));
    EXPECT_EQ(list.FindById(2), nullptr);
}

// A kill issued from a destructor during a purge takes effect in that same purge only when the
// victim lies after the thing being deleted. front_child, already passed, survives until the next
// PurgeKilled.
TEST_F(ThingListTest, ChildKilledFromDestructorGoesInSamePurgeWhenBehind) {
    Probe* front_child = Add("front_child", -1);
    Probe* parent = Add("parent", 0);
    Probe* back_child = Add("back_child", 1);
    parent->on_destroy = [&] {
        KillThingIfListed(&list, front_child);
        KillThingIfListed(&list, back_child);
    };
    parent->b_kill = 1;
    list.PurgeKilled();
    EXPECT_EQ(Order(list), (Names{"front_child"}));
    list.PurgeKilled();
    EXPECT_TRUE(Order(list).empty());
}

// SetSortLevel sets b_resort only when the level actually changes, and it never moves the node.
// Only Resort does, placing a flagged thing in front of the unflagged things of its new level.
TEST_F(ThingListTest, SortLevelChangeMovesThingOnlyAtResort) {
    Probe* a = Add("a", 0);
    Add("b", 5);
    Add("c", 5);
    a->SetSortLevel(0);
    EXPECT_EQ(a->b_resort, 0);
    a->SetSortLevel(5);
    EXPECT_EQ(a->b_resort, 1);
    // Before Resort, a still sits first, ahead of c and b, despite its new level 5.
    EXPECT_EQ(Order(list), (Names{"a", "c", "b"}));
    list.Resort();
    EXPECT_EQ(Order(list), (Names{"a", "c", "b"}));  // in front of the settled things of level 5
    EXPECT_EQ(a->b_resort, 0);
    a->SetSortLevel(7);
    list.Resort();
    EXPECT_EQ(Order(list), (Names{"c", "b", "a"}));
}

// first is at the head of the chain when it is re-sorted. Resort must restart its walk after
// moving it so that third, flagged later in the chain, is still handled. The loop then checks that
// no flag is left set.
TEST_F(ThingListTest, ResortOfFirstThingRestartsWalkAndHandlesEveryFlaggedThing) {
    Probe* first = Add("first", 0);
    Add("middle", 1);
    Probe* third = Add("third", 2);
    Add("last", 3);
    first->SetSortLevel(10);
    third->SetSortLevel(-1);
    list.Resort();
    EXPECT_EQ(Order(list), (Names{"third", "middle", "last", "first"}));
    for (ThingNode* node = list.p_first; node; node = node->p_next) EXPECT_EQ(node->p_thing->b_resort, 0);
}

TEST_F(ThingListTest, FlaggedThingsAreNotUsedAsAnchors) {
    Probe* x = Add("x", 0);
    Probe* y = Add("y", 1);
    Add("z", 2);
    // y waits to be re-sorted; x moving to level 1 must not anchor on it.
    y->SetSortLevel(5);
    x->SetSortLevel(1);
    list.Resort();
    // Because y is skipped as an anchor, x at level 1 goes in front of z rather than next to y. y,
    // at level 5, ends behind z.
    EXPECT_EQ(Order(list), (Names{"x", "z", "y"}));
}

TEST_F(ThingListTest, AThingReSortedInFrontOfAFlaggedOneStillGoesBehindLowerLevels) {
    Probe* f = Add("f", 0);
    Probe* t = Add("t", 0);
    Add("m", 1);
    Add("z", 3);
    ASSERT_EQ(Order(list), (Names{"t", "f", "m", "z"}));
    // t, now of level 2, is re-sorted first and belongs behind m, not in front of f, which still
    // waits for its own turn with its new level 5.
    f->SetSortLevel(5);
    t->SetSortLevel(2);
    list.Resort();
    // t at level 2 lands after m (level 1) and before z (level 3). f, still flagged, is then moved
    // to the end with level 5.
    EXPECT_EQ(Order(list), (Names{"m", "t", "z", "f"}));
}

// A type of -1 reaches every thing, and any other value only things of that i_type. Things already
// marked killed still receive messages, as the input probe shows.
TEST_F(ThingListTest, BroadcastFiltersByTypeAndReachesKilledThings) {
    Add("other", 0, kThingOther);
    Probe* input = Add("input", 1, kThingPicInput);
    input->b_kill = 1;
    int msg = kMsgTypedChar;
    list.BroadcastMessage(&msg, nullptr, kThingPicInput);
    EXPECT_EQ(journal, (Names{"msg input"}));
    journal.clear();
    list.BroadcastMessage(&msg, nullptr, -1);
    EXPECT_EQ(journal, (Names{"msg other", "msg input"}));
}

// Each thing takes g_app's pause level when created. A kill broadcast at pause level 2 marks
// things at level 2 or below and spares the one created at 3.
TEST_F(ThingListTest, KillMessageSparesThingsOfHigherPauseLevel) {
    Probe* before = Add("before");
    g_app.i_pause_level = 2;
    Probe* at = Add("at");
    g_app.i_pause_level = 3;
    Probe* above = Add("above");
    g_app.i_pause_level = 2;
    int msg = kMsgKill;
    list.BroadcastMessage(&msg, nullptr, -1);
    EXPECT_EQ(before->b_kill, 1);
    EXPECT_EQ(at->b_kill, 1);
    EXPECT_EQ(above->b_kill, 0);
    int other = kMsgSave;
    // Any message other than the kill message, sent directly, leaves b_kill alone.
    above->HandleMessage(&other, nullptr);
    EXPECT_EQ(above->b_kill, 0);
}

// KillType marks every thing of the type regardless of its pause level and returns the count, 2
// here. It does not disturb the list's shared GetNext position.
TEST_F(ThingListTest, KillTypeIgnoresPauseLevelsAndKeepsSharedIterator) {
    g_app.i_pause_level = 5;
    Add("p1", 0, kThingPicture);
    Add("item", 1, kThingScriptedItem);
    Add("p2", 2, kThingPicture);
    g_app.i_pause_level = 0;
    EXPECT_STREQ(list.GetNext()->GetName(), "p1");
    EXPECT_EQ(list.KillType(kThingPicture), 2);
    // The caller's walk goes on where it was.
    EXPECT_STREQ(list.GetNext()->GetName(), "item");
    EXPECT_EQ(list.FindByName("p2")->b_kill, 1);
    EXPECT_EQ(list.FindByName("item")->b_kill, 0);
}

// GetNext on an empty list returns null and sets b_iter_restart. Every null at the end means the
// next call starts again from the head. ResetIterator forces the same restart mid-walk.
TEST_F(ThingListTest, SharedIteratorRestartsAfterEnd) {
    EXPECT_EQ(list.GetNext(), nullptr);
    EXPECT_EQ(list.b_iter_restart, 1);
    Add("a");
    Add("b", 1);
    EXPECT_STREQ(list.GetNext()->GetName(), "a");
    EXPECT_STREQ(list.GetNext()->GetName(), "b");
    EXPECT_EQ(list.GetNext(), nullptr);
    EXPECT_STREQ(list.GetNext()->GetName(), "a");
    list.ResetIterator();
    EXPECT_STREQ(list.GetNext()->GetName(), "a");
}

// Name lookup compares the whole name without regard to case, so a substring such as "camera"
// finds nothing. An unknown id also yields null.
TEST_F(ThingListTest, FindByNameIgnoresCase) {
    Probe* camera = Add("Main Camera");
    EXPECT_EQ(list.FindByName("main camera"), camera);
    EXPECT_EQ(list.FindByName("camera"), nullptr);
    EXPECT_EQ(list.FindById(99), nullptr);
}

// Names are kept in a fixed buffer: a 40-character name is cut to its first 31. A null name clears
// it to empty.
TEST_F(ThingListTest, NamesAreCutTo31Characters) {
    CThing thing;
    EXPECT_STREQ(thing.GetName(), "");
    std::string long_name(40, 'n');
    thing.SetName(long_name.c_str());
    EXPECT_EQ(std::string(thing.GetName()), std::string(31, 'n'));
    thing.SetName(nullptr);
    EXPECT_STREQ(thing.GetName(), "");
}

// A thing built outside any list starts with b_resort set, so its first placement is by sort
// order.
TEST_F(ThingListTest, NewThingTakesCurrentPauseLevel) {
    g_app.i_pause_level = 4;
    CThing thing;
    EXPECT_EQ(thing.i_pause_level, 4);
    EXPECT_EQ(thing.b_resort, 1);
}

// DumpSortLevels logs one line per thing, and a thing with an empty name is reported as "Unknown".
TEST_F(ThingListTest, DumpSortLevelsNamesUnnamedThingsUnknown) {
    list.AddThing(new CThing);
    Add("sky", -10);
    list.DumpSortLevels();
    EXPECT_TRUE(log.HasMessage("sky at sort level -10"));
    EXPECT_TRUE(log.HasMessage("Unknown at sort level 0"));
}

// RemoveNode looks the node up in the chain. A node not found there makes it log and return false,
// and it deletes nothing.
TEST_F(ThingListTest, RemoveNodeOfForeignNodeDeletesNothing) {
    Add("a");
    ThingNode stray;
    EXPECT_FALSE(list.RemoveNode(&stray));
    EXPECT_TRUE(log.HasMessage("Unable to find parent"));
    EXPECT_EQ(Order(list), (Names{"a"}));
}

// During DeleteAll the list sets b_deleting. KillThingIfListed then leaves the list alone, and
// AddThing returns -1, which is why the stack-allocated extra is never owned by the list.
// b_deleting is cleared again at the end.
TEST_F(ThingListTest, DeleteAllLeavesListAloneForDestructorsAndRefusesNewThings) {
    Probe* child = Add("child", 1);
    Probe* parent = Add("parent", 0);
    int refused = 0;
    parent->on_destroy = [&] {
        KillThingIfListed(&list, child);  // must not touch the list being torn down
        CThing extra;
        refused = list.AddThing(&extra);
    };
    list.DeleteAll();
    EXPECT_EQ(refused, -1);
    EXPECT_EQ(list.p_first, nullptr);
    EXPECT_EQ(list.b_deleting, 0);
    // Deletion follows list order: parent at level 0 before child at level 1. The child is deleted
    // by the teardown itself, not by the kill request.
    EXPECT_EQ(journal, (Names{"~parent", "~child"}));
    // Afterwards the list takes things again, with fresh ids.
    EXPECT_EQ(list.AddThing(new CThing), 3);
}

// Fills the list to kMaxThings and tears it down. This passes only if DeleteAll walks the chain
// without recursion deep enough to overflow the stack.
TEST_F(ThingListTest, DeleteAllOfLongChainNeedsNoDeepStack) {
    // The longest chain there can be.
    for (int i = 0; i < kMaxThings; ++i) ASSERT_NE(list.AddThing(new CThing), -1);
    list.DeleteAll();
    EXPECT_EQ(list.p_first, nullptr);
}

}  // namespace

// A script making things in a loop meets the bound on live things: the thing past it is refused
// (its maker keeps it) with one line however often it is tried, and a place freed is taken again.
TEST_F(ThingListTest, LiveThingsAreBoundedAndAFreedPlaceIsTakenAgain) {
    // The error text is compared literally, so the count check below depends on this exact
    // wording.
    const char* kFull = "The game holds 100000 things, the most it may; new things are refused until some are gone.";
    CThing* first = nullptr;
    for (int32_t k = 0; k < kMaxThings; ++k) {
        CThing* thing = new CThing;
        ASSERT_NE(list.AddThing(thing), -1) << k;
        if (!first) first = thing;
    }
    // Three refused additions must log the full-list error only once in total. The refused thing
    // keeps p_list null and stays with its creator.
    for (int k = 0; k < 3; ++k) {
        CThing extra;
        EXPECT_EQ(list.AddThing(&extra), -1);
        EXPECT_EQ(extra.p_list, nullptr);
    }
    EXPECT_EQ(std::count(log.errors.begin(), log.errors.end(), kFull), 1);
    first->b_kill = 1;
    list.PurgeKilled();
    CThing* again = new CThing;
    EXPECT_NE(list.AddThing(again), -1);
    // Purging one thing frees a place. After the new thing is added the count is back at the
    // bound, and DeleteAll brings i_count to zero.
    EXPECT_EQ(list.i_count, kMaxThings);
    list.DeleteAll();
    EXPECT_EQ(list.i_count, 0);
    EXPECT_NE(list.AddThing(new CThing), -1);
}

// The line says the list is full each time it fills, once the things have gone down well below
// the bound since (a tenth of it), or all were deleted; a list that wavers at the bound says it once.
TEST_F(ThingListTest, TheFullListsLineIsSaidAgainEachTimeTheListFillsAnew) {
    const char* kFull = "The game holds 100000 things, the most it may; new things are refused until some are gone.";
    std::vector<CThing*> things;
    // Adds things until i_count reaches the bound, then checks that one more is refused. The
    // refusal is what may log the full-list line.
    const auto fill = [&] {
        while (list.i_count < kMaxThings) {
            things.push_back(new CThing);
            list.AddThing(things.back());
        }
        CThing extra;
        EXPECT_EQ(list.AddThing(&extra), -1);
    };
    // Marks the most recently added things as killed and purges them at once, lowering i_count by
    // count.
    const auto remove = [&](int32_t count) {
        for (int32_t k = 0; k < count; ++k) {
            things.back()->b_kill = 1;
            things.pop_back();
        }
        list.PurgeKilled();
    };
    const auto lines = [&] { return std::count(log.errors.begin(), log.errors.end(), kFull); };
    fill();
    EXPECT_EQ(lines(), 1);
    remove(kMaxThings / 10);  // down to nine tenths: still near the bound
    fill();
    EXPECT_EQ(lines(), 1);
    // One more than a tenth takes the count below nine tenths of the bound, so filling again logs
    // the line a second time.
    remove(kMaxThings / 10 + 1);
    fill();
    EXPECT_EQ(lines(), 2);
    // DeleteAll also re-arms the line, so the third fill logs once more. The vector is cleared
    // because its pointers were deleted with the list.
    list.DeleteAll();
    things.clear();
    fill();
    EXPECT_EQ(lines(), 3);
}
