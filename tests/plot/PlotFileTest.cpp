/*
 * Writes a plot of the QC fixture log to PDF, PNG and SVG and checks that each file is whole. A
 * second test checks that a failed write leaves nothing but the log in the folder. SetUp writes
 * the log into a fresh TempDir, and Request builds a PlotRequest over all five curves from 1000 to
 * 1499.5. main sets up a QGuiApplication before any test runs, because drawing text needs it.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <fstream>
#include <sstream>

#include "Error.h"
#include "LogBuilder.h"
#include "PlotFile.h"
#include "QcLog.h"

namespace bw::plot {
namespace {

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, so the checks
// on its start and end then fail rather than throw.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class PlotFile : public ::testing::Test {
  protected:
    void SetUp() override { test::WriteFile(log, test::BuildLog(test::QcCurvesLog())); }
    PlotRequest Request(const std::string& name, PlotFormat format) const {
        PlotRequest r;
        r.logPath = log;
        r.top = 1000.0;
        r.bottom = 1499.5;
        r.curves = {0, 1, 2, 3, 4};
        r.outputPath = dir.file(name);
        r.format = format;
        r.date = "2026-01-02";
        return r;
    }
    test::TempDir dir;
    std::string log = dir.file("qc.LOG");
};

TEST_F(PlotFile, WritesEachFormatWhole) {
    WritePlotFile(Request("qc.pdf", PlotFormat::Pdf));
    EXPECT_EQ(Slurp(dir.file("qc.pdf")).substr(0, 5), "%PDF-");
    EXPECT_NE(Slurp(dir.file("qc.pdf")).find("%%EOF"), std::string::npos);

    WritePlotFile(Request("qc.png", PlotFormat::Png));
    const QImage image(QString::fromStdString(dir.file("qc.png")));
    // The PNG must have exactly the pixel size that PageSizeFor gives for five curves.
    const PageSize size = PageSizeFor(5);
    EXPECT_EQ(image.width(), static_cast<int>(size.width));
    EXPECT_EQ(image.height(), static_cast<int>(size.height));

    WritePlotFile(Request("qc.svg", PlotFormat::Svg));
    const std::string svg = Slurp(dir.file("qc.svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    // The folder holds only the log and the three plots, so no temporary or partial file was left
    // next to them.
    EXPECT_EQ(test::ListFolder(dir.path()),
              (std::vector<std::string>{"qc.LOG", "qc.pdf", "qc.png", "qc.svg"}));
}

// Two failures: the output's folder is missing, and then the log is missing. After both, the log
// alone remains.
TEST_F(PlotFile, AFailureLeavesNoFileBehind) {
    PlotRequest request = Request("missing/qc.png", PlotFormat::Png);
    EXPECT_THROW(WritePlotFile(request), Error);
    request = Request("qc.png", PlotFormat::Png);
    request.logPath = dir.file("absent.LOG");
    EXPECT_THROW(WritePlotFile(request), Error);
    EXPECT_EQ(test::ListFolder(dir.path()), (std::vector<std::string>{"qc.LOG"}));
}

}  // namespace
}  // namespace bw::plot

int main(int argc, char** argv) {
    // Drawing text needs the application's fonts; the offscreen platform needs no display,
    // also when the test runner lists the tests.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created after the platform variable is set and kept alive until main returns, so every test
    // can draw text. Qt takes its own arguments from argc and argv before gtest reads them.
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
