// The compiled part of the Python package `borewise`: logs opened with the tool's Open logic,
// their frames mapped into numpy without a copy, and conversions run by the tool's own engine
// with the tool's own option rules. borewise/__init__.py turns keyword arguments into the
// tool's option words and documents the API.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "CsvWriter.h"
#include "Error.h"
#include "FileSettings.h"
#include "FloatEnvironment.h"
#include "Info.h"
#include "InputMessage.h"
#include "Json.h"
#include "LogHeader.h"
#include "LogReader.h"
#include "OpenLog.h"
#include "Options.h"
#include "OutputFormat.h"
#include "OutputPlan.h"
#include "Resampler.h"
#include "RowSink.h"
#include "RunConversion.h"
#include "TextCodec.h"

namespace py = pybind11;

// Frames are handed to numpy as native floats; the file's are little-endian.
static_assert(std::endian::native == std::endian::little, "frames are mapped as native floats");

namespace {

/// Raised in Python as borewise.LogError: a log the reader refuses or a conversion that failed.
class LogError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Raised in Python as ValueError: options the tool's command line would refuse.
class OptionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A read-only mapping of a whole log file. The numpy views of its frames keep it alive, so the
// pages stay valid for as long as any view exists, whatever happens to the Log object.
class Mapping {
  public:
    Mapping(const std::string& path, const std::optional<bw::FileId>& expected) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            throw bw::Error(bw::QuotePath(path) + ": cannot open: " + bw::SystemReason(errno));
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            const int err = errno;
            ::close(fd);
            throw bw::Error(bw::QuotePath(path) + ": cannot open: " + bw::SystemReason(err));
        }
        // The frames must come from the file whose header was read, not from one put in its
        // place since.
        const bw::FileId id{static_cast<std::uint64_t>(st.st_dev),
                            static_cast<std::uint64_t>(st.st_ino)};
        if (expected && *expected != id) {
            ::close(fd);
            throw bw::Error(bw::QuotePath(path) +
                            ": frames: the file was replaced while it was being opened");
        }
        size_ = static_cast<std::size_t>(st.st_size);
        if (size_ > 0) {
            void* p = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
            if (p == MAP_FAILED) {
                const int err = errno;
                ::close(fd);
                throw bw::Error(bw::QuotePath(path) +
                                ": frames: cannot map the file: " + bw::SystemReason(err));
            }
            data_ = static_cast<const std::uint8_t*>(p);
        }
        // The mapping holds the file; the descriptor is not needed any more.
        ::close(fd);
    }
    ~Mapping() {
        if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    const std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }

  private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// The mapped file read front to back, for a resampling pass that reads no byte from disk
// twice and sees exactly the bytes numpy sees.
class MappedSource final : public bw::ByteSource {
  public:
    explicit MappedSource(std::shared_ptr<const Mapping> mapping) : mapping_(std::move(mapping)) {}
    std::size_t Read(void* buffer, std::size_t size) override {
        const std::size_t n = std::min(size, mapping_->Size() - position_);
        if (n > 0) std::memcpy(buffer, mapping_->Data() + position_, n);
        position_ += n;
        return n;
    }
    std::uint64_t SizeHint() const override { return mapping_->Size(); }

  private:
    std::shared_ptr<const Mapping> mapping_;
    std::size_t position_ = 0;
};

// Collects the rows of a resampling pass.
class CaptureRows final : public bw::RowSink {
  public:
    void Row(float depth, std::span<const float> values) override {
        depths_.push_back(depth);
        values_.insert(values_.end(), values.begin(), values.end());
    }
    std::vector<double> depths_;
    std::vector<float> values_;
};

std::string ErrorText(const std::string& input, const std::exception& e) {
    if (dynamic_cast<const bw::Error*>(&e) != nullptr) return bw::cli::AboutInput(input, e.what());
    return bw::cli::AboutInput(input, std::string("unexpected failure: ") + e.what());
}

// Runs `work` without the interpreter lock; a failure comes back as LogError about `input`.
template <typename Work>
void Unlocked(const std::string& input, Work&& work) {
    std::optional<std::string> failure;
    {
        const py::gil_scoped_release release;
        try {
            work();
        } catch (const std::exception& e) {
            failure = ErrorText(input, e);
        }
    }
    if (failure) throw LogError(*failure);
}

// The options of the tool's words `args` for the action `wanted`, with the file of
// --mnemonics read as the tool reads it before any INPUT.
bw::cli::CliOptions ParseOptions(const std::vector<std::string>& args,
                                 bw::cli::Action wanted = bw::cli::Action::Convert) {
    bw::cli::ParseOutcome parsed = bw::cli::ParseCommandLine(args);
    if (parsed.action == bw::cli::Action::UsageError) throw OptionError(parsed.error);
    if (parsed.action != wanted) {
        throw OptionError(wanted == bw::cli::Action::Info
                              ? "only --info options are accepted here"
                              : "only conversion options are accepted here");
    }
    if (auto problem = bw::cli::LoadMnemonics(parsed.options)) throw OptionError(*problem);
    return parsed.options;
}

// An --info value as json.loads reads it from --info --json: a number without a fraction or an
// exponent is an int, any other number a float, and a text that is not a JSON number a str.
py::object InfoValue(const bw::cli::InfoField& field) {
    if (!field.number || !bw::cli::IsJsonNumber(field.value)) return py::str(field.value);
    const py::str text(field.value);
    if (field.value.find_first_of(".eE") == std::string::npos) return py::int_(text);
    return py::float_(text);
}

py::bytes Bytes(const std::string& s) {
    return py::bytes(s.data(), s.size());
}

// An array whose memory belongs to `owner`, kept alive by the array.
template <typename T>
py::array_t<T> OwnedArray(std::vector<T> data, std::vector<py::ssize_t> shape) {
    auto* owner = new std::vector<T>(std::move(data));
    py::capsule free(owner, [](void* p) { delete static_cast<std::vector<T>*>(p); });
    return py::array_t<T>(shape, owner->data(), free);
}

/// One log, opened with the tool's Open logic and mapped into memory.
class Log {
  public:
    explicit Log(const std::string& path) : path_(path) {
        std::optional<bw::OpenResult> opened;
        std::shared_ptr<const Mapping> mapping;
        Unlocked(path, [&] {
            opened.emplace(bw::OpenLogFile(path, bw::UnitMode::Decimetre, '.'));
            // The header is decoded; frames come from the mapping from here on.
            opened->log.Close();
            mapping = std::make_shared<const Mapping>(path, opened->log.fileId);
        });
        opened_ = std::move(*opened);
        mapping_ = std::move(mapping);
        const std::size_t frameBytes = bw::FrameBytes(Header());
        const std::size_t body =
            mapping_->Size() > bw::kHeaderSize ? mapping_->Size() - bw::kHeaderSize : 0;
        frameCount_ = frameBytes == 0 ? 0 : body / frameBytes;
    }

    const bw::LogHeader& Header() const { return opened_.log.header; }
    const std::string& Path() const { return path_; }
    std::size_t FrameCount() const { return frameCount_; }
    std::size_t FileSize() const { return mapping_->Size(); }
    int CurveCount() const { return bw::ListedCurveCount(Header()); }

    std::vector<std::string> CurveNames() const {
        std::vector<std::string> names;
        for (const auto& raw : opened_.view.curveNames) names.push_back(bw::DecodeForDisplay(raw));
        return names;
    }

    std::vector<py::bytes> CurveNameBytes() const {
        std::vector<py::bytes> names;
        for (const auto& raw : opened_.view.curveNames) names.push_back(Bytes(raw));
        return names;
    }

    // Each name as the CSV export heads its column: decoded, trimmed, unique.
    std::vector<std::string> ColumnNames() const {
        std::vector<int> all(static_cast<std::size_t>(CurveCount()));
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
        std::vector<std::string> columns = bw::CsvColumnNames(opened_.view.curveNames, all);
        columns.erase(columns.begin());  // the depth column, which becomes the index
        return columns;
    }

    py::array Frames(const py::object& self) const {
        const auto curves = static_cast<py::ssize_t>(CurveCount());
        const auto frames = static_cast<py::ssize_t>(frameCount_);
        const auto itemSize = static_cast<py::ssize_t>(sizeof(float));
        // The views reach the mapping through the Log object, which owns it.
        const float* first =
            frameCount_ == 0 ? nullptr
                             : reinterpret_cast<const float*>(mapping_->Data() + bw::kHeaderSize);
        py::array_t<float> view({frames, curves}, {curves * itemSize, itemSize}, first, self);
        py::detail::array_proxy(view.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
        return view;
    }

    py::array_t<double> Depths() const {
        const bw::FloatEnvironment env;
        std::vector<double> depths(frameCount_);
        float depth = Header().StartDepth;
        for (double& d : depths) {
            d = depth;
            depth = bw::NextFrameDepth(depth, Header().SampleInterval);
        }
        return OwnedArray(std::move(depths), {static_cast<py::ssize_t>(frameCount_)});
    }

    // The object of --info --json for this log, key for key, as json.loads gives it, with the
    // mnemonics of the file `mnemonics` (a path, or None) as --mnemonics gives them.
    py::dict Info(const py::object& mnemonics) const {
        std::vector<std::string> args{bw::cli::kProgramName, "--info"};
        if (!mnemonics.is_none()) {
            args.push_back("--mnemonics");
            args.push_back(
                py::module_::import("os").attr("fsencode")(mnemonics).cast<std::string>());
        }
        args.push_back("--");
        args.push_back(path_);
        const bw::cli::CliOptions options = ParseOptions(args, bw::cli::Action::Info);
        // The rows are counted by a pass of their own, on a log opened for it, so that this
        // Log's own reader stays where it is.
        bw::OpenResult counting = bw::OpenLogFile(path_, bw::UnitMode::Decimetre, '.');
        const std::optional<std::uint64_t> rows = bw::cli::CountRows(counting, options);
        const bw::cli::LogInfo collected =
            bw::cli::CollectLogInfo(opened_, static_cast<std::uint64_t>(mapping_->Size()), rows,
                                    options.mnemonics.get());
        py::dict info;
        for (const auto& field : collected.fields) info[py::str(field.key)] = InfoValue(field);
        py::list curves;
        for (const auto& curve : collected.curves) {
            py::dict c;
            c["index"] = curve.index;
            c["name"] = curve.name;
            c["raw"] = curve.raw;
            c["mnemonic"] = curve.mnemonic;
            curves.append(c);
        }
        info["curves"] = curves;
        py::list problems;
        for (const auto& problem : collected.problems) problems.append(problem);
        info["problems"] = problems;
        return info;
    }

    py::object ToDataFrame(const py::object& self) const {
        const py::module_ pandas = py::module_::import("pandas");
        const py::object index = pandas.attr("Index")(Depths(), py::arg("name") = "DEPTH");
        return pandas.attr("DataFrame")(Frames(self), py::arg("index") = index,
                                        py::arg("columns") = ColumnNames(),
                                        py::arg("copy") = false);
    }

    // A fresh pass over the mapped frames, positioned at the first frame.
    bw::OpenedLog Reopen() const {
        bw::OpenedLog log;
        log.path = path_;
        log.fileId = opened_.log.fileId;
        log.reader = std::make_unique<bw::LogReader>(std::make_unique<MappedSource>(mapping_));
        log.header = bw::ReadLogHeader(*log.reader, path_);
        return log;
    }

    const bw::OpenResult& Opened() const { return opened_; }

  private:
    std::string path_;
    bw::OpenResult opened_;
    std::shared_ptr<const Mapping> mapping_;
    std::size_t frameCount_ = 0;
};

/// What convert() reports.
struct ConvertReport {
    std::string output;
    std::uint64_t rows = 0;
    std::uint64_t bytes = 0;
    std::vector<std::string> warnings;
};

ConvertReport Convert(const std::vector<std::string>& args) {
    const bw::cli::CliOptions options = ParseOptions(args);
    if (options.inputs.size() != 1 || options.outputDir) {
        throw OptionError("convert takes one log and an output path");
    }
    const std::string& input = options.inputs.front();
    const auto plan = bw::cli::PlanOutputs(options.inputs, options.output, std::nullopt,
                                           bw::DefaultExtension(options.format));
    if (plan.front().refusal) throw LogError(*plan.front().refusal);

    ConvertReport report;
    report.output = plan.front().output;
    bw::RunReport run;
    Unlocked(input, [&] {
        bw::OpenResult opened = bw::OpenLogFile(input, bw::UnitMode::Decimetre, '.');
        const bw::RunRequest request =
            bw::cli::RequestForFile(options, opened, input, report.output);
        run = bw::RunConversion(request, opened.log);
    });
    report.rows = run.rows;
    report.bytes = run.bytes;
    for (const auto& w : run.warnings)
        report.warnings.push_back(bw::cli::AboutInput(input, w.message));
    return report;
}

py::tuple Resample(const Log& log, const std::vector<std::string>& args) {
    const bw::cli::CliOptions options = ParseOptions(args);
    CaptureRows rows;
    std::size_t columns = 0;
    Unlocked(log.Path(), [&] {
        bw::OpenedLog pass = log.Reopen();
        const bw::RunRequest request =
            bw::cli::RequestForFile(options, log.Opened(), log.Path(), std::string());
        const bw::ConversionSettings settings = bw::SettingsForRun(request, pass);
        columns = bw::SelectedIndexes(settings, static_cast<std::size_t>(log.CurveCount())).size();
        // The same pass that feeds the table, so the rows are on the table's grid.
        bw::ResampleFrames(settings, pass, rows);
    });
    const auto n = static_cast<py::ssize_t>(rows.depths_.size());
    return py::make_tuple(
        OwnedArray(std::move(rows.depths_), {n}),
        OwnedArray(std::move(rows.values_), {n, static_cast<py::ssize_t>(columns)}));
}

py::list PlanOutputs(const std::vector<std::string>& inputs, const std::string& outputDir,
                     const std::string& format) {
    const auto kind = bw::ParseOutputFormat(format);
    if (!kind)
        throw OptionError("format '" + format +
                          "' is not an output format; need table, las or csv");
    if (auto problem = bw::cli::CheckOutputDir(outputDir)) throw OptionError(*problem);
    py::list plan;
    for (const auto& file :
         bw::cli::PlanOutputs(inputs, std::nullopt, outputDir, bw::DefaultExtension(*kind))) {
        plan.append(py::make_tuple(
            file.input, file.output,
            file.refusal ? py::object(py::str(*file.refusal)) : py::object(py::none())));
    }
    return plan;
}

}  // namespace

PYBIND11_MODULE(_borewise, m) {
    m.doc() = "The compiled core of borewise; use the borewise package instead.";
    py::register_exception<LogError>(m, "LogError", PyExc_Exception);
    py::register_exception<OptionError>(m, "OptionError", PyExc_ValueError);

    py::class_<Log>(m, "Log", "A log opened with the tool's Open logic; see borewise.open.")
        .def(py::init<const std::string&>(), py::arg("path"))
        .def_property_readonly("path", &Log::Path, "The path the log was opened from.")
        .def_property_readonly(
            "text_a", [](const Log& l) { return bw::DecodeForDisplay(l.Header().TextA); },
            "Header text A, decoded as the window shows it.")
        .def_property_readonly(
            "text_b", [](const Log& l) { return bw::DecodeForDisplay(l.Header().TextB); },
            "Header text B, decoded as the window shows it.")
        .def_property_readonly(
            "text_a_bytes", [](const Log& l) { return Bytes(l.Header().TextA); },
            "Header text A as stored, up to its first NUL byte.")
        .def_property_readonly(
            "text_b_bytes", [](const Log& l) { return Bytes(l.Header().TextB); },
            "Header text B as stored, up to its first NUL byte.")
        .def_property_readonly(
            "curve_count", [](const Log& l) { return l.Header().CurveCount; },
            "The curve count stored in the header.")
        .def_property_readonly(
            "start_depth", [](const Log& l) { return l.Header().StartDepth; },
            "Start depth (the stored 32-bit float).")
        .def_property_readonly(
            "end_depth", [](const Log& l) { return l.Header().EndDepth; },
            "End depth (the stored 32-bit float).")
        .def_property_readonly(
            "sample_interval", [](const Log& l) { return l.Header().SampleInterval; },
            "Sampling interval (the stored 32-bit float).")
        .def_property_readonly("curve_names", &Log::CurveNames,
                               "Curve names decoded as the window lists them.")
        .def_property_readonly("curve_names_bytes", &Log::CurveNameBytes,
                               "Curve names as stored: 0 to 4 bytes each.")
        .def_property_readonly("column_names", &Log::ColumnNames,
                               "Curve names made unique as CSV heads its columns.")
        .def_property_readonly("frame_count", &Log::FrameCount,
                               "Whole frames in the file; a partial last frame is not counted.")
        .def_property_readonly("file_size", &Log::FileSize, "Size of the file in bytes.")
        .def_property_readonly(
            "frames", [](const py::object& self) { return self.cast<const Log&>().Frames(self); },
            "Read-only float32 array (frames, curves), mapped from the file, not copied.")
        .def_property_readonly("depths", &Log::Depths,
                               "float64 array of the depth of every frame, stepped as the "
                               "converter steps them.")
        .def("info", &Log::Info, py::arg("mnemonics") = py::none(),
             "The object borewise-convert --info --json prints for this log, as a dict: the "
             "header fields, 'curves' (index, name, raw bytes in hexadecimal, LAS mnemonic) and "
             "'problems'. `mnemonics` names a mnemonic file, as --mnemonics does; ValueError "
             "with the tool's text when it cannot be read.")
        .def(
            "to_dataframe",
            [](const py::object& self) { return self.cast<const Log&>().ToDataFrame(self); },
            "A pandas DataFrame of the frames indexed by depth, one column per curve.")
        .def("__repr__", [](const Log& l) {
            return "<borewise.Log '" + bw::DecodeForDisplay(l.Path()) +
                   "': " + std::to_string(l.FrameCount()) + " frames of " +
                   std::to_string(l.CurveCount()) + " curves>";
        });

    py::class_<ConvertReport>(m, "ConvertReport", "What a conversion reports.")
        .def_readonly("output", &ConvertReport::output, "The file written.")
        .def_readonly("rows", &ConvertReport::rows, "Data rows written.")
        .def_readonly("bytes", &ConvertReport::bytes, "Size of the file written.")
        .def_readonly("warnings", &ConvertReport::warnings,
                      "Warnings, worded as the tool prints them.")
        .def("__repr__", [](const ConvertReport& r) {
            return "ConvertReport(output='" + bw::DecodeForDisplay(r.output) +
                   "', rows=" + std::to_string(r.rows) + ", bytes=" + std::to_string(r.bytes) +
                   ", warnings=" + std::to_string(r.warnings.size()) + ")";
        });

    m.def("convert", &Convert, py::arg("args"),
          "Converts with the tool's command-line words `args` (program name first).");
    m.def("resample", &Resample, py::arg("log"), py::arg("args"),
          "The resampled rows of `log` for the tool's option words `args`.");
    m.def(
        "check_options", [](const std::vector<std::string>& args) { (void)ParseOptions(args); },
        py::arg("args"), "Raises ValueError when the tool would refuse the words `args`.");
    m.def("plan_outputs", &PlanOutputs, py::arg("inputs"), py::arg("output_dir"), py::arg("format"),
          "The tool's output plan for a batch into `output_dir`.");
}
