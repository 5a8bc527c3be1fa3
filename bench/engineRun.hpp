#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "pelmor/image/action.hpp"
#include "pelmor/image/job.hpp"
#include "pelmor/image/params.hpp"

namespace bench {

struct Step {
    std::string name;
    pelmor::image::ParamMap params;
};

// The steps of one of the benchmark's pipelines: "resize" (Resize, Convert), "full" (Resize,
// Sharpen, Convert) or "orient" (Auto-orient, Resize, Convert).
std::vector<Step> pipelineSteps(const std::string& pipeline);

// The pipeline's actions; a step the engine refuses is left out with a note on standard error.
std::vector<std::unique_ptr<pelmor::image::Action>> pipelineActions(const std::string& pipeline);

// The engine benchmark's run: one Job over the files into the folder ("{name}-{counter}",
// overwriting) on the executor, waiting for its summary.
pelmor::image::JobSummary runEngineJob(std::vector<std::unique_ptr<pelmor::image::Action>> actions,
                                       const std::filesystem::path& outDir,
                                       const std::vector<std::filesystem::path>& inputs,
                                       boost::asio::any_io_executor executor,
                                       std::function<void(const pelmor::image::JobFileResult&)> onFile = {});

}  // namespace bench
