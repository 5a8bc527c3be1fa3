#pragma once

// The pipelines that change how a picture is carried, each ending in a Convert step, for the tests
// that run files of many layouts beside their reference pictures through all of them.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "pelmor/image/actions/convertAction.hpp"
#include "pelmor/image/actions/resizeAction.hpp"
#include "pelmor/image/actions/toneActions.hpp"
#include "pelmor/image/actions/watermarkAction.hpp"
#include "pelmor/image/tests/corpus/carriedPicture.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/testImages.hpp"

namespace pelmor::image::test {

struct CarriedPipeline {
    std::string name;
    std::function<std::vector<std::unique_ptr<Action>>()> actions;
};

// A watermark's text file, "Pelmor", in the folder.
inline std::filesystem::path watermarkTextIn(const std::filesystem::path& folder) {
    const std::filesystem::path text = folder / "watermark.txt";
    std::FILE* out = std::fopen(text.c_str(), "w");
    EXPECT_NE(out, nullptr);
    if (out != nullptr) {
        std::fputs("Pelmor", out);
        std::fclose(out);
    }
    return text;
}

inline std::vector<CarriedPipeline> carriedPipelines(const std::filesystem::path& watermarkText) {
    const auto then = [](std::unique_ptr<Action> first, const std::string& format) {
        std::vector<std::unique_ptr<Action>> list;
        if (first) list.push_back(std::move(first));
        list.push_back(makeAction<ConvertAction>({{"format", format}}));
        return list;
    };
    const auto half = [] {
        return makeAction<ResizeAction>({{"width", 50.0}, {"height", 50.0}, {"dimensionsUnit", std::string("Percent")}});
    };
    return {
        {"Convert PNG", [then] { return then(nullptr, "PNG"); }},
        // Float grey is written on the scale it is read by.
        {"Convert TIFF", [then] { return then(nullptr, "TIFF"); }},
        {"Convert JPEG", [then] { return then(nullptr, "JPEG"); }},
        {"Resize + PNG", [then, half] { return then(half(), "PNG"); }},
        {"Resize + JPEG", [then, half] { return then(half(), "JPEG"); }},
        {"Watermark + PNG",
         [then, watermarkText] {
             return then(makeAction<WatermarkAction>({{"textFile", watermarkText.string()}, {"fontSize", 12.0}}), "PNG");
         }},
        {"Auto-Levels + PNG", [then] { return then(makeAction<AutoLevelsAction>(), "PNG"); }},
    };
}

// A failed file's error, reason and details, for a test's failure line.
inline std::string detailsOf(const JobFileResult& result) {
    return fmt::format("{}: {} [{}]", result.error.message(), result.reason, fmt::join(result.details, " / "));
}

// Each file and the twin it should come out as: the form's name and the twin's path.
using Twins = std::map<std::filesystem::path, std::pair<std::string, std::filesystem::path>>;

// Runs the files and their twins through every carried pipeline, each into its own folder of
// `outputs`, and expects each file's output to show its twin's.
inline void expectEachComesOutAsItsTwin(const std::vector<std::filesystem::path>& inputs, const Twins& twins,
                                        const std::filesystem::path& outputs,
                                        const std::filesystem::path& watermarkText) {
    for (const CarriedPipeline& pipeline : carriedPipelines(watermarkText)) {
        SCOPED_TRACE(pipeline.name);
        const JobRun run = runJob(inputs, pipeline.actions(), outputs / pipeline.name, ConflictPolicy::Skip);
        std::map<std::filesystem::path, const JobFileResult*> byInput;
        for (const JobFileResult& result : run.results) byInput.emplace(result.input, &result);
        for (const auto& [file, named] : twins) {
            SCOPED_TRACE(named.first);
            const JobFileResult& result = *byInput.at(file);
            const JobFileResult& twin = *byInput.at(named.second);
            ASSERT_FALSE(twin.error) << detailsOf(twin);
            if (result.error) {
                ADD_FAILURE() << detailsOf(result);
                continue;
            }
            EXPECT_EQ(corpus::pictureDifference(result.output, twin.output), "");
        }
    }
}

}  // namespace pelmor::image::test
