// The layout benchmark's long report keeps its pages, sheet and PDF bytes: faster layout code must
// lay out exactly what it laid out before, down to the last bit of every coordinate.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "long_report.h"
#include "report/layout/report_pagination.h"
#include "report/pdf/report_pdf_writer.h"

using namespace cinema;

namespace {

// FNV-1a over everything an operation holds, doubles by their bits.
struct Digest {
  std::uint64_t value = 1469598103934665603ull;

  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
      value ^= p[i];
      value *= 1099511628211ull;
    }
  }
  void Int(std::int64_t v) { Bytes(&v, sizeof v); }
  void Real(double v) { Bytes(&v, sizeof v); }
  void Text(const std::string& text) {
    Int(static_cast<std::int64_t>(text.size()));
    Bytes(text.data(), text.size());
  }
  void Ops(const std::vector<RbPageOp>& ops) {
    Int(static_cast<std::int64_t>(ops.size()));
    for (const RbPageOp& op : ops) {
      Int(op.kind);
      for (double v : {op.x, op.y, op.w, op.h, op.colour.r, op.colour.g, op.colour.b, op.lineWidth, op.fontSize,
                       op.clipX, op.clipY, op.clipW, op.clipH}) {
        Real(v);
      }
      Int(op.dashed);
      Int(op.bold);
      Int(op.clip);
      Int(op.pictureBlockId);
      Int(op.pictureFrameIndex);
      Text(op.text);
    }
  }
};

TEST(ReportLongLayout, PagesSheetAndBytesStayTheSame) {
  const RbSceneData scene = report_bench::LongReportScene();
  const RbReport report = report_bench::LongReport();

  const std::vector<RbPage> pages = LayoutPages(report, scene, {});
  Digest pageDigest;
  for (const RbPage& page : pages) pageDigest.Ops(page.ops);

  const RbSheet sheet = LayoutSheet(report, scene, {});
  Digest sheetDigest;
  sheetDigest.Real(sheet.height);
  for (const RbSheetItem& item : sheet.items) {
    sheetDigest.Int(item.sectionId);
    sheetDigest.Int(item.blockId);
    sheetDigest.Real(item.y);
    sheetDigest.Real(item.height);
    sheetDigest.Real(item.spaceBefore);
    sheetDigest.Int(item.startedPage);
    sheetDigest.Ops(item.ops);
  }

  // An ASCII title for the Info dictionary: the page bytes are what is held here.
  const std::string pdf = BuildPdfBytes(pages, "Long report", {}, "D:20260101120000");
  Digest pdfDigest;
  pdfDigest.Text(pdf);

  // Recorded from the layout as it was before it was made faster.
  EXPECT_EQ(pages.size(), 75u);
  EXPECT_EQ(sheet.items.size(), 2161u);
  EXPECT_EQ(pdf.size(), 1232826u);
  EXPECT_EQ(pageDigest.value, 0xfd9db73e993ce378ull);
  EXPECT_EQ(sheetDigest.value, 0x75232e82b36449bcull);
  EXPECT_EQ(pdfDigest.value, 0xf418b53a3264f371ull);
}

}  // namespace
