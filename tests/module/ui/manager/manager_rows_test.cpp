// The manager's host-free row planning, subtitles, labels and group-list edits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/manager/manager_rows.h"

namespace {

using cinema::GroupTriState;
using cinema::ManagerRowKind;
using cinema::ManagerRowPlan;
using cinema::ProjectorGroup;
using cinema::ProjectorStateInfo;

// Feeds hand-made projector states and group lists to the planning functions and compares what
// comes back. State fills one projector and Describe flattens a whole plan into a short string, so
// one assertion covers the order, the kind and the flags of the rows together. The list-edit tests
// pass the same vector from call to call, so each step works on what the previous one left behind
// and the order of the calls matters.
ProjectorStateInfo State(const std::string& group, bool active = true, bool lamp = true, bool muted = false) {
  ProjectorStateInfo s;
  s.group = group;
  s.active = active;
  s.lampOn = lamp;
  s.mutedBySolo = muted;
  return s;
}

// A header reads G, its index, then the member count and the active and lamp states as enum
// numbers. The expected strings rely on None being 0, All 1 and Mixed 2, so reordering
// GroupTriState breaks them.
std::string Describe(const std::vector<ManagerRowPlan>& plan) {
  std::string out;
  for (const ManagerRowPlan& row : plan) {
    if (row.kind == ManagerRowKind::GroupHeader) {
      out += "G" + std::to_string(row.index) + "(" + std::to_string(row.memberCount) + "," +
             std::to_string(static_cast<int>(row.activeState)) + std::to_string(static_cast<int>(row.lampState)) + ") ";
    } else {
      // The index is the projector's place in the states vector, not its row. "g" marks a member
      // row and "l" the last one of its group; each row ends in a space, hence the trailing space
      // in the expected strings.
      out += "P" + std::to_string(row.index) + (row.inGroup ? "g" : "") + (row.lastInGroup ? "l" : "") + " ";
    }
  }
  return out;
}

// 0 of 0 must be None although the count equals the member number, so an empty group does not read
// as fully on.
TEST(ManagerRowsTest, TriStateFromCounts) {
  struct Case {
    int count, members;
    GroupTriState expected;
  } cases[] = {{0, 0, GroupTriState::None}, {0, 3, GroupTriState::None}, {1, 3, GroupTriState::Mixed},
               {3, 3, GroupTriState::All}, {2, 2, GroupTriState::All}};
  for (const Case& c : cases) EXPECT_EQ(cinema::TriStateOf(c.count, c.members), c.expected) << c.count << "/" << c.members;
}

TEST(ManagerRowsTest, GroupsListHeadersMembersThenUngrouped) {
  // 0: Stage (expanded, two active, one lamp off); 1: Hall (collapsed, 3 members, one active);
  // 2: Empty (name only, no members); projectors 6 and 7 ungrouped.
  std::vector<ProjectorGroup> groups = {{"Stage", false}, {"Hall", true}, {"Empty", false}};
  // Members are interleaved on purpose: Stage holds entries 0 and 2, Hall 1, 3 and 4, and entries
  // 5 and 6 name no group.
  std::vector<ProjectorStateInfo> states = {
      State("Stage"),        State("Hall", false),        State("Stage", true, false), State("Hall", true),
      State("Hall", false),  State("", true, true, true), State(""),
  };
  // Stage gathers entries 0 and 2: both active gives 1, one lamp off gives 2. Hall is collapsed,
  // so its header still counts 3 members but no rows follow; only entry 3 is active, which makes
  // both of its states Mixed.
  EXPECT_EQ(Describe(cinema::PlanManagerRows(groups, states)),
            "G0(2,12) P0g P2gl G1(3,22) G2(0,00) P5 P6 ");
}

// Both lamps are on but one projector is inactive, so 1 of 2 is lit. Counting lamps alone would
// give All.
TEST(ManagerRowsTest, InactiveMemberWithLampOnDoesNotCountAsLit) {
  std::vector<ProjectorStateInfo> states = {State("A", true, true), State("A", false, true)};
  const auto plan = cinema::PlanManagerRows({{"A", false}}, states);
  ASSERT_FALSE(plan.empty());
  EXPECT_EQ(plan[0].activeState, GroupTriState::Mixed);
  EXPECT_EQ(plan[0].lampState, GroupTriState::Mixed);
}

TEST(ManagerRowsTest, ANameStoredTwiceIsListedOnceAndEveryProjectorOnce) {
  std::vector<ProjectorGroup> groups = {{"A", true}, {"B", false}, {"A", false}};
  // Projector 0 shows up only in the count of the collapsed header. Had the second "A" won, a row
  // "P0gl" would follow it.
  std::vector<ProjectorStateInfo> states = {State("A"), State("B"), State("Lost")};
  // The first "A" (collapsed) wins; a name no group carries is listed with the ungrouped rows.
  EXPECT_EQ(Describe(cinema::PlanManagerRows(groups, states)), "G0(1,11) G1(1,11) P1gl P2 ");
  const auto unique = cinema::UniqueGroups(groups);
  ASSERT_EQ(unique.size(), 2u);
  EXPECT_TRUE(unique[0].collapsed);
}

TEST(ManagerRowsTest, SubtitleLeavesOutWhatTheNameAlreadySays) {
  // Each part brings its own leading separator, so an empty subtitle leaves no stray dash behind
  // the name.
  const std::string dash = " \xE2\x80\x93 ";
  struct Case {
    const char* label;
    const char* brandModel;
    const char* lens;
    std::string expected;
  } cases[] = {
      {"Front left", "Nova AX-990", "Wide 0.8", dash + "Nova AX-990" + dash + "Wide 0.8"},
      {"Nova AX-990 #2", "Nova AX-990", "Wide 0.8", dash + "Wide 0.8"},
      {"Nova AX-990 Wide 0.8", "Nova AX-990", "Wide 0.8", ""},
      {"Custom", "", "", ""},
      {"Front", "Nova AX-990", "", dash + "Nova AX-990"},
  };
  for (const Case& c : cases) EXPECT_EQ(cinema::ComposeManagerSubtitle(c.label, c.brandModel, c.lens), c.expected) << c.label;
}

// The rejected inputs are an overlong form, a surrogate, a code point above U+10FFFF, a sequence
// cut short, a lone continuation byte and a byte UTF-8 never uses. One bad sequence empties the
// whole label: the readable "abc" is not kept.
TEST(ManagerRowsTest, LabelsThatAreNotValidUtf8ReadEmpty) {
  struct Case {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"Stage \xE2\x80\x93 left", true}, {"\xF0\x9F\x8E\xA5", true},   {"", true},
      {"\xC0\xAF", false},               {"\xED\xA0\x80", false},      {"\xF4\x90\x80\x80", false},
      {"abc\xE2\x80", false},            {"\x80", false},              {"\xFF", false},
  };
  for (const Case& c : cases) EXPECT_EQ(cinema::ValidUtf8OrEmpty(c.bytes), c.valid ? c.bytes : std::string()) << c.bytes;
}

TEST(ManagerRowsTest, OnCountIgnoresMutedAndDark) {
  // Only the first and the last state count: active, lit and not muted. Belonging to a group makes
  // no difference.
  std::vector<ProjectorStateInfo> states = {State(""), State("", true, true, true), State("", false), State("", true, false),
                                            State("X")};
  EXPECT_EQ(cinema::CountProjectorsOn(states), 2);
}

TEST(ManagerRowsTest, RenameOntoAnExistingGroupKeepsTheExistingEntry) {
  std::vector<ProjectorGroup> groups = {{"A", true}, {"B", false}, {"C", false}};
  // B disappears and A keeps both its place and its collapsed flag, so C moves up to index 1.
  EXPECT_TRUE(cinema::RenameGroupInList(groups, "B", "A"));
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].name, "A");
  EXPECT_TRUE(groups[0].collapsed);
  EXPECT_EQ(groups[1].name, "C");
  EXPECT_TRUE(cinema::RenameGroupInList(groups, "C", "D"));
  EXPECT_EQ(groups[1].name, "D");
  // A rename to the same name changes nothing and reports false.
  EXPECT_FALSE(cinema::RenameGroupInList(groups, "D", "D"));
}

TEST(ManagerRowsTest, MoveSwapsInsideTheListOnly) {
  std::vector<ProjectorGroup> groups = {{"A", false}, {"B", true}, {"C", false}};
  // The ends do not wrap around, and an unknown name is refused.
  EXPECT_FALSE(cinema::MoveGroupBy(groups, "A", -1));
  EXPECT_FALSE(cinema::MoveGroupBy(groups, "C", 1));
  EXPECT_FALSE(cinema::MoveGroupBy(groups, "Z", 1));
  EXPECT_TRUE(cinema::MoveGroupBy(groups, "B", -1));
  EXPECT_EQ(groups[0].name, "B");
  // The whole entry moves, so the collapsed flag travels with its name.
  EXPECT_TRUE(groups[0].collapsed);
  EXPECT_EQ(groups[1].name, "A");
}

TEST(ManagerRowsTest, ListEditsReportChanges) {
  std::vector<ProjectorGroup> groups = {{"A", false}, {"B", false}};
  EXPECT_FALSE(cinema::AppendGroupIfMissing(groups, "A"));
  EXPECT_TRUE(cinema::AppendGroupIfMissing(groups, "C"));
  EXPECT_TRUE(cinema::ToggleGroupCollapsed(groups, "C"));
  EXPECT_TRUE(groups[2].collapsed);
  EXPECT_FALSE(cinema::ToggleGroupCollapsed(groups, "Z"));
  const std::vector<ProjectorStateInfo> states = {State("A"), State("")};
  EXPECT_TRUE(cinema::GroupHasMembers(states, groups[0]));
  EXPECT_FALSE(cinema::GroupHasMembers(states, groups[1]));
  // Only A has a member, so B and the newly added C go. The second call finds nothing to drop and
  // reports false.
  EXPECT_TRUE(cinema::KeepGroupsWithMembers(groups, states));
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_FALSE(cinema::KeepGroupsWithMembers(groups, states));
  EXPECT_TRUE(cinema::RemoveGroupsNamed(groups, "A"));
  EXPECT_TRUE(groups.empty());
}

}  // namespace
