// The step and source cards of the real main window on an X server of the test's own, at several
// window sizes: the texts their labels draw, and the controls a person reaches with the pointer
// (XTest input through xdotool).
#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelmor/casabel/mainWindow/app.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/mainWindow/sourceCard.hpp"
#include "pelmor/casabel/pipeline/pipelineSection.hpp"
#include "pelmor/casabel/pipeline/stepCard.hpp"
#include "pelmor/casabel/tests/appTestSupport.hpp"
#include "pelmor/casabel/tests/mainWindowProbe.hpp"
#include "pelmor/casabel/tests/windowTestSupport.hpp"
#include "pelmor/casabel/widgets/scrollPane.hpp"
#include "testing/messagePump.hpp"
#include "testing/tempDir.hpp"
#include "testing/xInput.hpp"
#include "vistral/ui/controls/checkBox.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/scrollView.hpp"
#include "vistral/ui/styles/labelStyle.hpp"
#include "vistral/ui/styles/styleText.hpp"
#include "winport/timers.hpp"

namespace pelmor::casabel {
namespace {

namespace fs = std::filesystem;
namespace ui = vistral::ui;
using test::probe;

constexpr std::string_view kEllipsis = "\u2026";

// A label's own look that notes what the label last drew, and how wide.
class NotingStyle : public ui::LabelStyle {
public:
    explicit NotingStyle(const ui::LabelStyle& look) : LabelStyle(look.textColor, look.font) {}
    void paint(vistral::gfx::Canvas* canvas, const ui::Rect& rect, const std::string& text) const override {
        drawn = text;
        drawnWidth = rect.width();
        LabelStyle::paint(canvas, rect, text);
    }
    mutable std::string drawn;
    mutable int drawnWidth = -1;
};

std::shared_ptr<NotingStyle> noteDrawing(ui::Label& label) {
    auto style = std::make_shared<NotingStyle>(*label.style());
    label.setStyle(style);
    label.update();
    return style;
}

float textWidth(std::string_view text, const ui::Font& font) { return ui::styleTextLayout(text, font).width; }

std::string joined(const std::vector<std::string>& items, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += (i > 0 ? ", " : "") + items[i];
    return text;
}

ui::Rect inWindow(const ui::Widget& widget) { return ui::Rect(widget.absoluteOrigin(), widget.rect().size()); }

bool inside(const ui::Rect& inner, const ui::Rect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string text(const ui::Rect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height()) + ")";
}

// xdotool words on the main window, which is %1.
bool onWindow(std::vector<std::string> words) {
    words.insert(words.begin(), {"search", "--sync", "--onlyvisible", "--name", "^Pelmor$"});
    return testsupport::xdotool(std::move(words));
}

// The real application's main window on an X server of the child process's own; the body notes
// what did not hold, and the child reports it.
class CardsOnScreen : public ::testing::Test {
protected:
    void onScreen(const std::function<void(MainWindow&)>& body) {
        if (!testsupport::haveXInput()) GTEST_SKIP() << "needs Xvfb and xdotool";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(
            {
                auto* server = testsupport::useOwnXServer({"-screen", "0", "1280x800x24"});
                bool held = false;
                try {
                    test::FreshAppData home{"pelmor-cards"};
                    test::ProgramArguments args;
                    test::ManualTimers timers;
                    auto app = std::make_unique<App>(args.count(), args.data(), nullptr);
                    app->createMainWindow();
                    testsupport::pump();
                    body(*app->window);
                    held = faults.empty();
                } catch (const std::exception& e) {
                    faults.push_back(e.what());
                }
                testsupport::endOnOwnXServer(server, held, faults, "the cards held", "the cards did not hold");
            },
            ::testing::ExitedWithCode(0), "the cards held");
    }

    void expect(bool condition, const std::string& fault) {
        if (!condition) faults.push_back(fault);
    }

    // Resizes the window through the X server, as a person dragging its edge does, and waits
    // until it has been laid out and painted at the new size.
    void resize(MainWindow& window, int width, int height, const std::function<bool()>& painted) {
        // The window takes the new size as the server's notice comes, while it waits for a message;
        // the pointer's move after it is the message that wakes it (the server keeps their order).
        moves_ = (moves_ + 1) % 2;
        if (!onWindow({"windowsize", "%1", std::to_string(width), std::to_string(height)}) ||
            !onWindow({"mousemove", "--window", "%1", std::to_string(width / 2), std::to_string(8 + moves_)})) {
            faults.push_back("the window was not resized");
            return;
        }
        try {
            testsupport::pumpUntil([&] { return window.width() == width && window.height() == height && painted(); },
                                   "the window at " + std::to_string(width) + "x" + std::to_string(height));
        } catch (const testsupport::Hang&) {
            faults.push_back("the window is " + std::to_string(window.width()) + "x" + std::to_string(window.height()));
            throw;
        }
    }

    void click(const ui::Widget& widget, int button = 1) {
        const ui::Rect r = inWindow(widget);
        expect(onWindow({"mousemove", "--window", "%1", std::to_string(r.left + r.width() / 2),
                         std::to_string(r.top + r.height() / 2), "click", std::to_string(button)}),
               "no click");
    }

    // Turns the wheel over the content until the widget is wholly in its view.
    void scrollIntoView(MainWindow& window, const ui::Widget& widget) {
        ScrollPane* pane = probe(window).contentScroll();
        ui::ScrollView* view = test::all<ui::ScrollView>(pane).front();
        const ui::Rect viewport = inWindow(*pane);
        for (int turns = 0; turns < 60; ++turns) {
            const ui::Rect r = inWindow(widget);
            if (r.top >= viewport.top && r.bottom <= viewport.bottom) return;
            const bool down = r.bottom > viewport.bottom;
            const int offset = view->scrollOffset().y;
            if (down ? offset >= view->maxScrollY() : offset <= 0) break;
            click(*pane, down ? 5 : 4);
            testsupport::pumpUntil([&] { return view->scrollOffset().y != offset; }, "the wheel");
        }
        faults.push_back("the wheel does not bring " + text(inWindow(widget)) + " into the view " + text(viewport));
    }

    // Keeps the screen's corner as a PNG in the working folder, as the X server shows it.
    void keepScreen(const std::string& name, int width, int height) {
        if (!testsupport::haveTool("import")) return;
        // The switches' animations run to their end, and every pending paint reaches the server.
        for (int i = 0; i < 2; ++i) {
            winport::advanceManualTimerClock(std::chrono::milliseconds(200));
            testsupport::pump();
        }
        const pid_t pid = testsupport::spawn({.argv = {"import", "-window", "root", "-crop",
                                                       std::to_string(width) + "x" + std::to_string(height) + "+0+0",
                                                       (fs::current_path() / (name + ".png")).string()}});
        expect(pid > 0 && testsupport::exitCodeOf(pid, "import") == 0, "no screenshot " + name);
    }

    std::vector<std::string> faults;

private:
    int moves_ = 0;
};

// Every switch of Strip Metadata on; Edit Metadata with texts that hold commas of their own.
const PresetStep kStrip{"Strip Metadata",
                        {{"removeExif", true},
                         {"removeIptc", true},
                         {"removeXmp", true},
                         {"removeGps", true},
                         {"keepColorProfile", true},
                         {"keepOrientation", true}}};
const std::vector<std::string> kStripItems = {"remove exif", "remove iptc",        "remove xmp",
                                              "remove gps",  "keep color profile", "keep orientation"};
const PresetStep kEdit{"Edit Metadata",
                       {{"copyright", std::string("\u00a9 2024 Familie Sommer, alle Rechte vorbehalten")},
                        {"artist", std::string("Anna-Lena Sommer-Bergmann")},
                        {"description",
                         std::string("Sommerurlaub in den Bergen mit Oma und Opa, Wanderung zum See am Morgen")}}};
const std::vector<std::string> kEditItems = {"\u00a9 2024 Familie Sommer, alle Rechte vorbehalten",
                                             "Anna-Lena Sommer-Bergmann",
                                             "Sommerurlaub in den Bergen mit Oma und Opa, Wanderung zum See am Morgen"};

// What a summary of these items may draw in the width: the whole list when it fits; else the most
// leading whole items that fit, "…" right after them; else, when not even the first one fits, the
// most of its letters that fit before "…", without a comma or space left hanging. Empty when it
// holds, else what is wrong.
std::string summaryFault(const std::string& drawn, const std::vector<std::string>& items, const ui::Font& font,
                         int width) {
    const std::string whole = joined(items, items.size());
    if (textWidth(drawn, font) > static_cast<float>(width)) return "wider than its label";
    const bool fits = textWidth(whole, font) <= static_cast<float>(width);
    if (drawn == whole) return fits ? "" : "whole though it does not fit";
    if (fits) return "shortened though it fits";
    if (!drawn.ends_with(kEllipsis)) return "no ellipsis at its end";
    const std::string kept = drawn.substr(0, drawn.size() - kEllipsis.size());
    for (std::size_t count = 1; count < items.size(); ++count) {
        if (kept != joined(items, count)) continue;
        const std::string longer = count + 1 == items.size() ? whole : joined(items, count + 1) + "\u2026";
        return textWidth(longer, font) > static_cast<float>(width) ? "" : "stops before a whole item that fits";
    }
    if (kept.empty() || !items[0].starts_with(kept) || kept.ends_with(",") || kept.ends_with(" "))
        return "not a run of whole items, nor the start of the first";
    if (textWidth(joined(items, 1) + "\u2026", font) <= static_cast<float>(width)) return "cuts a first item that fits";
    return "";
}

TEST_F(CardsOnScreen, SummariesEndAtTheirLastWholeItemThatFitsAtEveryWindowWidth) {
    onScreen([this](MainWindow& window) {
        probe(window).pipelineSection()->setSteps({kStrip, kEdit});
        testsupport::pump();
        const auto& cards = probe(window).pipelineSection()->cards();
        if (cards.size() != 2) return faults.push_back("not two cards");
        const std::vector<std::string>* items[] = {&kStripItems, &kEditItems};
        std::vector<std::shared_ptr<NotingStyle>> noted;
        for (StepCard* card : cards) noted.push_back(noteDrawing(*card->summaryLabel()));
        for (const int width : {960, 800, 640, 480}) {
            for (const auto& style : noted) style->drawnWidth = -1;
            resize(window, width, 720, [&] {
                for (std::size_t i = 0; i < cards.size(); ++i)
                    if (noted[i]->drawnWidth != cards[i]->summaryLabel()->width()) return false;
                return true;
            });

            if (width == 960) keepScreen("card-summary", 960, 720);
            for (std::size_t i = 0; i < cards.size(); ++i) {
                const std::string& drawn = noted[i]->drawn;
                const std::string where = "at " + std::to_string(width) + ", " + cards[i]->meta().name + " drew \"" +
                                          drawn + "\": ";
                const std::string fault = summaryFault(drawn, *items[i], noted[i]->font, noted[i]->drawnWidth);
                expect(fault.empty(), where + fault);
                // The fixed width of old left either summary whole; the narrow window must not.
                if (width == 480) expect(drawn.ends_with(kEllipsis), where + "not shortened");
            }
        }
    });
}

TEST_F(CardsOnScreen, AtTheSmallestWindowEveryCardKeepsItsControlsInViewAndTheyAct) {
    onScreen([this](MainWindow& window) {
        PipelineSection& section = *probe(window).pipelineSection();
        section.setSteps({kStrip, kEdit, PresetStep{"Resize", {}}});
        testsupport::pump();
        resize(window, 480, 360, [] { return true; });
        const ui::Rect viewport = inWindow(*probe(window).contentScroll());
        for (StepCard* card : section.cards()) {
            scrollIntoView(window, *card);
            const std::string name = card->meta().name + ": ";
            const ui::Rect cardRect = inWindow(*card);
            expect(cardRect.left >= viewport.left && cardRect.right <= viewport.right,
                   name + "the card " + text(cardRect) + " reaches past the view " + text(viewport));
            const ui::Widget* controls[] = {card->enableToggle(), card->chevron(), card->removeButton()};
            for (const ui::Widget* control : controls) {
                expect(inside(inWindow(*control), cardRect),
                       name + "a control " + text(inWindow(*control)) + " lies outside its card " + text(cardRect));
            }
            // The summary gives way to them.
            expect(inWindow(*card->summaryLabel()).right <= inWindow(*card->enableToggle()).left,
                   name + "the summary runs under the switch");
        }
        keepScreen("card-480x360", 480, 360);
        if (!faults.empty()) return;

        // The chevron of the first card opens its parameters; Remove of the second removes it.
        StepCard* first = section.cards()[0];
        scrollIntoView(window, *first->chevron());
        click(*first->chevron());
        testsupport::pumpUntil([&] { return first->isExpanded(); }, "the chevron's click");
        StepCard* second = section.cards()[1];
        scrollIntoView(window, *second->removeButton());
        click(*second->removeButton());
        testsupport::pumpUntil([&] { return section.steps().size() == 2; }, "Remove's click");
        expect(section.steps()[0].meta.name == "Strip Metadata" && section.steps()[1].meta.name == "Resize",
               "Remove took another step");
    });
}

// A deep folder shows its start and its own name around "…"; a folder whose own name alone is too
// long shows the start of its path and "…".
TEST_F(CardsOnScreen, ALongSourcePathEndsOrLosesItsMiddleWithAnEllipsis) {
    onScreen([this](MainWindow& window) {
        const testsupport::TempDir root{"pelmor-cards-paths"};
        const fs::path deep =
            root / "Exports 2024" / "Familie" / "Sommerurlaub in den Bergen mit Oma und Opa" / "Wanderung zum See";
        const fs::path longName = root / (std::string("Sommerurlaub in den Bergen mit Oma und Opa - Wanderung zum ") +
                                          "See am Morgen (bearbeitet, Endfassung) und noch mehr Worte");
        fs::create_directories(deep);
        fs::create_directories(longName);
        probe(window).sources().addFolder(deep);
        probe(window).sources().addFolder(longName);
        testsupport::pumpUntil([&] { return !probe(window).sources().isScanning(); }, "the scans",
                               testsupport::IgnoreMessages{},
                               testsupport::Check::WhenIdle);
        const auto& cards = probe(window).sourceCards();
        if (cards.size() != 2) return faults.push_back("not two source cards");
        std::vector<std::shared_ptr<NotingStyle>> noted;
        for (SourceCard* card : cards) noted.push_back(noteDrawing(*card->pathLabel()));
        for (const int width : {960, 480}) {
            for (const auto& style : noted) style->drawnWidth = -1;
            resize(window, width, 720, [&] {
                for (std::size_t i = 0; i < cards.size(); ++i)
                    if (noted[i]->drawnWidth != cards[i]->pathLabel()->width()) return false;
                return true;
            });
            for (std::size_t i = 0; i < cards.size(); ++i) {
                const std::string path = cards[i]->pathLabel()->text();
                const std::string& drawn = noted[i]->drawn;
                const std::string where = "at " + std::to_string(width) + " \"" + drawn + "\": ";
                const auto cut = drawn.find(kEllipsis);
                expect(cut != std::string::npos, where + "no ellipsis");
                if (cut == std::string::npos) continue;
                expect(textWidth(drawn, noted[i]->font) <= static_cast<float>(noted[i]->drawnWidth),
                       where + "wider than its label");
                const std::string head = drawn.substr(0, cut);
                const std::string tail = drawn.substr(cut + kEllipsis.size());
                expect(path.starts_with(head) && path.ends_with(tail) && head.size() + tail.size() < path.size(),
                       where + "not the path's start and end");
                // Kept, the end is the folder's own name whole.
                expect(tail.empty() || tail == "/" + fs::path(path).filename().string(),
                       where + "the end is not the folder's name");
                if (i == 0 && width == 960) expect(!tail.empty(), where + "the deep folder's name is lost");
                if (i == 1) expect(tail.empty(), where + "the long name is not cut at its end");
            }
        }
    });
}

}  // namespace
}  // namespace pelmor::casabel
