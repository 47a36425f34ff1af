// The Projector Builder fixture shared by its object and saving tests: a builder in the document, a
// temporary save folder, and the texts of the message boxes shown.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue_fixture.h"
#include "objects/projector_builder.h"
#include "objects_test_support.h"

namespace objects_test {

// The contents of a file ("" when missing).
std::string ReadText(const std::filesystem::path& path);

class BuilderTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    builder_ = cinema::BaseObject::Alloc(cinema::kProjectorBuilderObjectId);
    ASSERT_NE(builder_, nullptr);
    doc_->InsertObject(builder_);
    cinema_test::Modals::Clear();
  }
  void TearDown() override {
    cinema_test::Host::SetMainThreadAnswer(std::nullopt);
    ObjectsTest::TearDown();
  }
  void SetFolder(const std::filesystem::path& folder) {
    builder_->SetParameter(cinema::DescID(cinema::kBuilderSaveFolder), cinema::GeData(cinema::Filename(folder.string().c_str())));
  }
  void SetName(cinema::Int32 id, const std::string& name) { builder_->SetParameter(cinema::DescID(id), cinema::GeData(cinema::String(name))); }
  // The texts of the message boxes shown since the last call.
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& r : cinema_test::Modals::Records()) {
      EXPECT_EQ(r.flags, 48);
      texts.push_back(r.text);
    }
    cinema_test::Modals::Clear();
    return texts;
  }
  std::string Status(cinema::Int32 id) { return builder_->GetDataInstance()->GetString(id).ToUtf8(); }
  cinema::BaseObject* builder_ = nullptr;
  catalogue_test::TempFolder folder_;
};

}  // namespace objects_test
