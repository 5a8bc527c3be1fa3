// The catalogue of built-in actions; its order is the order in which the registry lists them.

#include "pelmor/image/actions/builtinActions.hpp"

#include "pelmor/image/actionRegistry.hpp"
#include "pelmor/image/actions/autoCropAction.hpp"
#include "pelmor/image/actions/autoOrientAction.hpp"
#include "pelmor/image/actions/borderAction.hpp"
#include "pelmor/image/actions/canvasAction.hpp"
#include "pelmor/image/actions/convertAction.hpp"
#include "pelmor/image/actions/cropAction.hpp"
#include "pelmor/image/actions/editMetadataAction.hpp"
#include "pelmor/image/actions/enhanceActions.hpp"
#include "pelmor/image/actions/flipAction.hpp"
#include "pelmor/image/actions/resizeAction.hpp"
#include "pelmor/image/actions/resolutionAction.hpp"
#include "pelmor/image/actions/rotateAction.hpp"
#include "pelmor/image/actions/stripMetadataAction.hpp"
#include "pelmor/image/actions/toneActions.hpp"
#include "pelmor/image/actions/watermarkAction.hpp"

namespace pelmor::image {

namespace {

// The requires test settles at compile time which create form A has, and the branch not taken is
// never instantiated, so a class needs just one of the two forms. If a class offers both, the one
// with a reason text wins.
template <class A>
void registerBuiltin() {
    // An action that reads a file says which, and why it could not.
    if constexpr (requires(const ParamMap& params, std::string& reason) { A::create(params, reason); }) {
        // Naming ExplainingFactory makes it plain which kind of factory is passed, whereas the
        // other branch hands over a bare lambda. Neither lambda captures anything, so a factory
        // carries no state from start-up.
        registerAction(A::actionMeta(),
                       ExplainingFactory([](const ParamMap& params, std::string& reason) { return A::create(params, reason); }));
    } else {
        registerAction(A::actionMeta(), [](const ParamMap& params) { return A::create(params); });
    }
}

}  // namespace

// A new built-in needs its header included above and a line here, at the place where it should be
// listed. The order carries meaning, so sorting these lines would reorder the catalogue.
void registerBuiltinActions() {
    registerBuiltin<ResizeAction>();
    registerBuiltin<CropAction>();
    registerBuiltin<AutoCropAction>();
    registerBuiltin<CanvasAction>();
    registerBuiltin<BorderAction>();
    registerBuiltin<RotateAction>();
    registerBuiltin<FlipAction>();
    registerBuiltin<AutoOrientAction>();
    // The three neighbourhood filters share the category "Enhance" in their metas and are kept
    // next to each other here.
    registerBuiltin<GaussianBlurAction>();
    registerBuiltin<SharpenAction>();
    registerBuiltin<NoiseReductionAction>();
    registerBuiltin<GrayscaleAction>();
    registerBuiltin<BrightnessContrastAction>();
    registerBuiltin<HueSaturationLightnessAction>();
    registerBuiltin<GammaAction>();
    registerBuiltin<AutoLevelsAction>();
    registerBuiltin<EqualizeAction>();
    registerBuiltin<InvertAction>();
    registerBuiltin<ThresholdAction>();
    registerBuiltin<PosterizeAction>();
    registerBuiltin<SepiaAction>();
    registerBuiltin<ConvertAction>();
    registerBuiltin<WatermarkAction>();
    registerBuiltin<StripMetadataAction>();
    registerBuiltin<EditMetadataAction>();
    registerBuiltin<ResolutionAction>();
}

}  // namespace pelmor::image
