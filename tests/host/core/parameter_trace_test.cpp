// The parameter-set trace and two-level parameter ids: while the trace is on, every SetParameter
// is recorded in call order with its id levels and value; a two-level id writes into a nested
// container, as the third-party light (1036751) keeps its gobo file.
#include <gtest/gtest.h>

#include <thread>

#include "host_control.h"

using namespace cinema;
using cinema_test::Host;
using cinema_test::ParameterSetRecord;
using cinema_test::ParameterTrace;

namespace {

constexpr Int32 kThirdPartyLight = 1036751;
const DescID kGoboFile(DescLevel(11001, 1036765, kThirdPartyLight), DescLevel(1000, DA_FILENAME, 1036765));

}  // namespace

TEST(ParameterTrace, RecordsEverySetInCallOrderWithLevelsAndValues) {
  Host::Reset();
  BaseObject* light = BaseObject::Alloc(kThirdPartyLight);
  BaseObject* other = BaseObject::Alloc(5102);
  ASSERT_TRUE(light && other);
  light->SetParameter(DescID(10000), GeData(Int32(1)));  // before the trace: not recorded
  ParameterTrace::SetEnabled(true);
  light->SetParameter(DescID(10000), GeData(Int32(2)));
  light->SetParameter(DescID(11019), GeData(1.058853));
  other->SetParameter(DescID(90001), GeData(0.5));
  light->SetParameter(kGoboFile, GeData(Filename("ramdisk://tex/gobo_render_1.png")), DESCFLAGS_SET_USERINTERACTION);
  std::thread([light] { light->SetParameter(DescID(10021), GeData(Int32(1))); }).join();
  light->GetDataInstance()->SetInt32(10022, 7);  // a direct container write is no parameter set
  ParameterTrace::SetEnabled(false);
  light->SetParameter(DescID(11020), GeData(0.0));

  const std::vector<ParameterSetRecord> sets = ParameterTrace::Of(light->GetSerial());
  ASSERT_EQ(sets.size(), 4u);
  std::vector<Int32> ids;
  for (const ParameterSetRecord& r : sets) ids.push_back(r.levels[0].id);
  EXPECT_EQ(ids, (std::vector<Int32>{10000, 11019, 11001, 10021}));
  EXPECT_EQ(sets[0].value, GeData(Int32(2)));
  EXPECT_EQ(sets[1].value, GeData(1.058853));
  const ParameterSetRecord& gobo = sets[2];
  ASSERT_EQ(gobo.levels.size(), 2u);
  EXPECT_EQ(gobo.levels[0].dtype, 1036765);
  EXPECT_EQ(gobo.levels[0].creator, kThirdPartyLight);
  EXPECT_EQ(gobo.levels[1].id, 1000);
  EXPECT_EQ(gobo.levels[1].dtype, DA_FILENAME);
  EXPECT_EQ(gobo.levels[1].creator, 1036765);
  EXPECT_EQ(gobo.value.GetFilename().GetPath(), "ramdisk://tex/gobo_render_1.png");
  EXPECT_EQ(gobo.flags, DESCFLAGS_SET_USERINTERACTION);
  EXPECT_TRUE(gobo.result);
  EXPECT_TRUE(sets[2].mainThread);
  EXPECT_FALSE(sets[3].mainThread);
  EXPECT_EQ(sets[0].nodeType, kThirdPartyLight);

  // All() interleaves the nodes in call order; the record outlives the node.
  const unsigned long long serial = light->GetSerial();
  BaseObject::Free(light);
  const std::vector<ParameterSetRecord> all = ParameterTrace::All();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[2].serial, other->GetSerial());
  EXPECT_EQ(ParameterTrace::Of(serial).size(), 4u);
  Host::Reset();
  EXPECT_TRUE(ParameterTrace::All().empty());
  BaseObject::Free(other);
}

TEST(ParameterTrace, TwoLevelIdsAreStoredAsNestedContainersAndReadBack) {
  Host::Reset();
  BaseObject* light = BaseObject::Alloc(kThirdPartyLight);
  ASSERT_NE(light, nullptr);
  ASSERT_TRUE(light->SetParameter(kGoboFile, GeData(Filename("ramdisk://tex/a.tif"))));
  ASSERT_TRUE(light->SetParameter(kGoboFile, GeData(Filename("ramdisk://tex/b.tif"))));  // replaces in place
  const BaseContainer* gobo = light->GetDataInstance()->GetContainerInstance(11001);
  ASSERT_NE(gobo, nullptr);
  EXPECT_EQ(gobo->GetCount(), 1);
  EXPECT_EQ(gobo->GetFilename(1000).GetPath(), "ramdisk://tex/b.tif");
  GeData back;
  ASSERT_TRUE(light->GetParameter(kGoboFile, back));
  EXPECT_EQ(back.GetFilename().GetPath(), "ramdisk://tex/b.tif");
  EXPECT_TRUE(light->GetParameter(DescID(DescLevel(11002), DescLevel(1000)), back));
  EXPECT_TRUE(back.IsNil());  // an absent nested entry reads as nil
  cinema_test::TreeDumpOptions options;
  options.keys = {11001};
  const std::string dump = cinema_test::Trees::Dump(light, options);
  EXPECT_NE(dump.find("keys={11001={1000=file\"ramdisk://tex/b.tif\"}}"), std::string::npos) << dump;
  BaseObject::Free(light);
}
