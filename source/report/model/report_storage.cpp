// Report storage in the document's data container: writing the container tree, and reading it
// back with clamped options, bounded lists and ids that never collide.
#include "report/model/report_storage.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace cinema {

namespace {

// Report container keys.
constexpr Int32 kReportFormat = 1, kReportTitle = 2, kReportPlace = 3, kReportClient = 4, kReportDates = 5,
                kReportVersion = 6, kReportSummary = 7, kReportNextId = 8, kReportSections = 9,
                kReportShowHeader = 10;
// Section container keys.
constexpr Int32 kSectionId = 1, kSectionTitle = 2, kSectionBlocks = 3, kSectionReserved = 4, kSectionNewPage = 5;
// Block container keys.
constexpr Int32 kBlockId = 1, kBlockKind = 2, kBlockText = 3, kBlockCaption = 4, kBlockAspect = 5,
                kBlockLayout = 6, kBlockCameras = 7, kBlockTableSource = 8, kBlockQuality = 9,
                kBlockPatternBits = 10, kBlockColumns = 11, kBlockPatternOnAll = 12, kBlockSoloBits = 13,
                kBlockSoloOnAll = 14, kBlockExpandStacks = 15, kBlockFlagRange = 16;
// Lists hold their count under key 0 and entry i under key i + 1.
constexpr Int32 kListCount = 0;

constexpr Int32 kCurrentFormat = 1;

// The host's text as UTF-8, up to its first NUL.
std::string ToUtf8String(const String& text) { return text.GetCStringCopy(); }

std::string ReadText(const BaseContainer& bc, Int32 key) { return ToUtf8String(bc.GetString(key)); }

template <typename T, typename Put>
BaseContainer WriteList(const std::vector<T>& values, Put put) {
  BaseContainer list;
  list.SetInt32(kListCount, static_cast<Int32>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) put(list, static_cast<Int32>(i + 1), values[i]);
  return list;
}

BaseContainer WriteBlock(const RbBlock& block) {
  BaseContainer bc;
  bc.SetInt32(kBlockId, block.id);
  bc.SetInt32(kBlockKind, block.kind);
  bc.SetString(kBlockText, String(block.text));
  bc.SetString(kBlockCaption, String(block.caption));
  bc.SetInt32(kBlockAspect, block.aspect);
  bc.SetInt32(kBlockLayout, block.layout);
  bc.SetContainer(kBlockCameras, WriteList(block.cameras, [](BaseContainer& list, Int32 key, const std::string& id) {
                    list.SetString(key, String(id));
                  }));
  bc.SetInt32(kBlockTableSource, block.tableSource);
  bc.SetInt32(kBlockQuality, block.quality);
  const auto putBit = [](BaseContainer& list, Int32 key, bool bit) { list.SetBool(key, bit); };
  bc.SetContainer(kBlockPatternBits, WriteList(block.patternBits, putBit));
  bc.SetInt32(kBlockColumns, block.columns);
  bc.SetBool(kBlockPatternOnAll, block.patternOnAll);
  bc.SetContainer(kBlockSoloBits, WriteList(block.soloBits, putBit));
  bc.SetBool(kBlockSoloOnAll, block.soloOnAll);
  bc.SetBool(kBlockExpandStacks, block.expandStacks);
  bc.SetBool(kBlockFlagRange, block.flagRange);
  return bc;
}

BaseContainer WriteSection(const RbSection& section) {
  BaseContainer bc;
  bc.SetInt32(kSectionId, section.id);
  bc.SetString(kSectionTitle, String(section.title));
  bc.SetContainer(kSectionBlocks, WriteList(section.blocks, [](BaseContainer& list, Int32 key, const RbBlock& block) {
                    list.SetContainer(key, WriteBlock(block));
                  }));
  bc.SetBool(kSectionReserved, section.reservedFlag);
  bc.SetBool(kSectionNewPage, section.newPage);
  return bc;
}

// The entries of a stored list, slot i for key i + 1 (null where the key is missing). The stored
// count is capped at the number of values the container holds, so a hostile count costs nothing,
// and the slots are found in one pass over the container instead of one search per key.
std::vector<const GeData*> ListEntries(const BaseContainer* list) {
  if (!list) return {};
  const Int32 count = std::clamp(list->GetInt32(kListCount), 0, list->GetCount());
  std::vector<const GeData*> slots(static_cast<size_t>(count), nullptr);
  for (Int32 i = 0; i < list->GetCount(); ++i) {
    const Int32 key = list->GetIndexId(i);
    if (key >= 1 && key <= count && !slots[key - 1]) slots[key - 1] = list->GetIndexData(i);
  }
  return slots;
}

RbBlock ReadBlock(const BaseContainer& bc) {
  RbBlock block;  // MakeReportBlock's defaults, without the kind's camera and caption
  block.id = bc.GetInt32(kBlockId);
  block.kind = std::clamp(bc.GetInt32(kBlockKind), 0, 3);
  block.text = ReadText(bc, kBlockText);
  block.caption = ReadText(bc, kBlockCaption);
  block.quality = bc.GetInt32(kBlockQuality) > 0 ? 1 : 0;
  block.aspect = std::clamp(bc.GetInt32(kBlockAspect), 0, 3);
  block.layout = std::clamp(bc.GetInt32(kBlockLayout), 0, 3);
  block.tableSource = std::clamp(bc.GetInt32(kBlockTableSource), 0, 4);
  const Int32 columns = bc.GetInt32(kBlockColumns, 2);
  block.columns = columns > 3 ? 3 : columns < 2 ? 1 : columns;
  block.patternOnAll = bc.GetBool(kBlockPatternOnAll, true);
  block.soloOnAll = bc.GetBool(kBlockSoloOnAll, false);
  block.expandStacks = bc.GetBool(kBlockExpandStacks, true);
  block.flagRange = bc.GetBool(kBlockFlagRange, true);
  for (const GeData* entry : ListEntries(bc.GetContainerInstance(kBlockCameras)))
    block.cameras.push_back(entry ? ToUtf8String(entry->GetString()) : std::string());
  for (const GeData* entry : ListEntries(bc.GetContainerInstance(kBlockPatternBits)))
    block.patternBits.push_back(entry && entry->GetBool(false));
  for (const GeData* entry : ListEntries(bc.GetContainerInstance(kBlockSoloBits)))
    block.soloBits.push_back(entry && entry->GetBool(false));
  return block;
}

RbSection ReadSection(const BaseContainer& bc) {
  RbSection section;
  section.id = bc.GetInt32(kSectionId);
  section.title = ReadText(bc, kSectionTitle);
  section.reservedFlag = bc.GetBool(kSectionReserved, false);
  section.newPage = bc.GetBool(kSectionNewPage, false);
  for (const GeData* entry : ListEntries(bc.GetContainerInstance(kSectionBlocks))) {
    const BaseContainer* block = entry ? entry->GetContainer() : nullptr;
    if (block) section.blocks.push_back(ReadBlock(*block));
  }
  return section;
}

// Keeps the first use of every usable id and gives the others fresh ids from above all of them,
// in report order, a section before its blocks. Raises next id above every id.
void RepairIds(RbReport& report) {
  std::unordered_set<int> seen;
  std::vector<int*> renumber;
  long long next = report.nextId;
  const auto visit = [&](int& id) {
    if (id >= 1 && id <= kRbMaxStoredId && seen.insert(id).second) {
      next = std::max<long long>(next, id + 1LL);
    } else {
      renumber.push_back(&id);
    }
  };
  for (RbSection& section : report.sections) {
    visit(section.id);
    for (RbBlock& block : section.blocks) visit(block.id);
  }
  for (int* id : renumber) *id = static_cast<int>(next++);
  report.nextId = static_cast<int>(next);
}

}  // namespace

void SaveReport(BaseDocument* document, const RbReport& report) {
  BaseContainer* data = document ? document->GetDataInstance() : nullptr;
  if (!data) return;
  BaseContainer bc;
  bc.SetInt32(kReportFormat, kCurrentFormat);
  bc.SetString(kReportTitle, String(report.title));
  bc.SetString(kReportPlace, String(report.place));
  bc.SetString(kReportClient, String(report.client));
  bc.SetString(kReportDates, String(report.dates));
  bc.SetString(kReportVersion, String(report.version));
  bc.SetString(kReportSummary, String(report.summary));
  bc.SetInt32(kReportNextId, report.nextId);
  bc.SetBool(kReportShowHeader, report.showHeader);
  bc.SetContainer(kReportSections, WriteList(report.sections, [](BaseContainer& list, Int32 key, const RbSection& s) {
                    list.SetContainer(key, WriteSection(s));
                  }));
  data->SetContainer(kReportStorageId, bc);
  document->SetChanged();
}

bool LoadReport(const BaseDocument* document, RbReport& report) {
  const BaseContainer* data = document ? document->GetDataInstance() : nullptr;
  const BaseContainer* bc = data ? data->GetContainerInstance(kReportStorageId) : nullptr;
  if (!bc || bc->GetInt32(kReportFormat) <= 0) return false;

  RbReport loaded;  // not NewReport: a stored empty title stays empty
  loaded.title = ReadText(*bc, kReportTitle);
  loaded.place = ReadText(*bc, kReportPlace);
  loaded.client = ReadText(*bc, kReportClient);
  loaded.dates = ReadText(*bc, kReportDates);
  loaded.version = ReadText(*bc, kReportVersion);
  loaded.summary = ReadText(*bc, kReportSummary);
  const Int32 nextId = bc->GetInt32(kReportNextId, 1);
  loaded.nextId = nextId < 2 || nextId > kRbMaxStoredId ? 1 : nextId;
  loaded.showHeader = bc->GetBool(kReportShowHeader, true);
  for (const GeData* entry : ListEntries(bc->GetContainerInstance(kReportSections))) {
    const BaseContainer* section = entry ? entry->GetContainer() : nullptr;
    if (section) loaded.sections.push_back(ReadSection(*section));
  }
  RepairIds(loaded);
  report = std::move(loaded);
  return true;
}

}  // namespace cinema
