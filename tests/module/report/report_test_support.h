// Shared fixtures of the report tests: hand-built scene snapshots, small JPEG pictures, PDF checks
// with qpdf and the folder where tests leave files for people to look at.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "report/layout/report_page_model.h"
#include "report/model/report_scene_data.h"

namespace report_test {

// UTF-8 pieces the report texts use.
inline const std::string kMinus = "\xE2\x88\x92";   // U+2212
inline const std::string kNbsp = "\xC2\xA0";        // U+00A0
inline const std::string kTimes = "\xC3\x97";       // U+00D7
inline const std::string kEmDash = "\xE2\x80\x94";  // U+2014
inline const std::string kEnDash = "\xE2\x80\x93";  // U+2013
inline const std::string kMiddot = "\xC2\xB7";      // U+00B7
inline const std::string kEllipsis = "\xE2\x80\xA6";

// A projector at 1-based place `place` ("P<place>", camera "proj:" + key) with a catalogue model.
cinema::RbSceneProjector MakeProjector(int place);

// Adds a rows x columns rig with one machine record per slot, pitches in cm.
void MakeRig(cinema::RbSceneProjector& projector, int rows, int columns, double rowPitch, double columnPitch);

// The camera choices a snapshot lists for its projectors: "top", "view", the given scene cameras
// ("cam:" ids, labelled Cam1, Cam2, ...) and one "proj:" choice per projector.
void AddCameraChoices(cinema::RbSceneData& scene, int sceneCameras);

// Three projectors (the second a 2 x 2 rig with one machine out of reach) and one scene camera.
cinema::RbSceneData DemoScene();

// A baseline JPEG of the given size: a gradient tinted by `hue` (0..1).
std::string MakeJpeg(int width, int height, double hue);

// Folder below KESTROVE_TEST_OUTPUT_DIR for files people look at; created on demand.
std::filesystem::path OutputFolder();

// A fresh empty folder for one test's scratch files.
std::filesystem::path ScratchFolder(const std::string& name);

// Runs "qpdf --check" on the file; true when it reports no problem. `output` gets its text.
bool QpdfCheck(const std::filesystem::path& pdf, std::string& output);

// Runs "pdfinfo -enc UTF-8" on the file and returns the value of one of its fields ("Title"),
// as UTF-8 without the padding; empty when the field is missing or pdfinfo fails.
std::string PdfInfoField(const std::filesystem::path& pdf, const std::string& field);

std::string ReadFile(const std::filesystem::path& path);
// The text's lines without their line feeds.
std::vector<std::string> SplitLines(const std::string& text);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
// Runs `action` while this process may write files of at most `bytes` bytes (a larger write fails
// instead of raising SIGXFSZ), then lifts the cap; false, without running it, when the cap cannot be set.
bool WithFileSizeCap(long bytes, const std::function<void()>& action);

// Operations of a kind, and Text operations whose text equals `text`.
std::vector<const cinema::RbPageOp*> OpsOfKind(const std::vector<cinema::RbPageOp>& ops, int kind);
const cinema::RbPageOp* FindText(const std::vector<cinema::RbPageOp>& ops, const std::string& text);

}  // namespace report_test
