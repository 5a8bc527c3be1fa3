/*
 * Exercises the menu model without a window: lists and item properties must announce each change
 * the right number of times, triggering must cope with items that destroy themselves, and the
 * shortcut table must follow the menu tree. Slots record emissions in local vectors or in a
 * Counter, and those logs mostly accumulate through a test, so its statements depend on their
 * order. The add calls return raw pointers to objects that the menu or bar owns, so such a pointer
 * dangles once its item or menu is removed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/menus/menuBar.hpp"
#include "vistral/ui/menus/menuShortcuts.hpp"

using namespace vistral::ui;

namespace {

// The character is stored as given, while toString() shows it in upper case: ctrl("r") reads
// "Ctrl+R".
Shortcut ctrl(const char* character) { return Shortcut{Key::Character, KeyModifier::Ctrl, character}; }

// Counts the emissions of one signal.
struct Counter {
    // The slot captures this, so a Counter has to stay where it was constructed.
    explicit Counter(Signal<>& signal) : connection(signal.connect([this] { ++count; })) {}
    int count = 0;
    // Declared after count so that count is initialised before the slot exists and outlives the
    // connection.
    ScopedConnection connection;
};

TEST(MenuModel, ListChangesEmitOnceAfterTheListIsUpdated) {
    Menu menu("File");
    std::vector<std::size_t> sizes;
    // Reading itemCount() inside the slot checks the timing as well as the number: an emission
    // before the insertion would record 0 first, and a double one would repeat a size.
    menu.changed().connect([&] { sizes.push_back(menu.itemCount()); });

    MenuItem* open = menu.addAction("Open", [] {}, ctrl("o"));
    MenuItem* separator = menu.addSeparator();
    MenuItem* recent = menu.addSubmenu("Recent", std::make_unique<Menu>("Recent"));
    MenuItem* extra = menu.addItem(std::make_unique<MenuItem>(MenuItem::Kind::Action, "Extra"));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 2, 3, 4}));
    EXPECT_EQ(menu.item(0), open);
    EXPECT_EQ(menu.item(3), extra);
    EXPECT_EQ(menu.item(4), nullptr);
    // A null item is refused without an emission; the later comparison of sizes would otherwise
    // show a second 4.
    EXPECT_EQ(menu.addItem(nullptr), nullptr);

    EXPECT_TRUE(open->isEnabled());
    EXPECT_FALSE(open->isChecked());
    EXPECT_FALSE(open->icon().isValid());
    EXPECT_EQ(open->shortcut().text, "o");
    // Separators start disabled, unlike actions.
    EXPECT_FALSE(separator->isEnabled());
    EXPECT_EQ(separator->kind(), MenuItem::Kind::Separator);
    ASSERT_NE(recent->submenu(), nullptr);
    EXPECT_EQ(recent->submenu()->title(), "Recent");

    // Recent moves up from index 2 to 1, and one emission records the new size 3.
    menu.removeItem(separator);
    EXPECT_EQ(menu.item(1), recent);
    Menu other;
    MenuItem* stranger = other.addAction("Stranger", nullptr);
    // An item of another menu and a null pointer are both ignored, so neither adds an entry to
    // sizes.
    menu.removeItem(stranger);
    menu.removeItem(nullptr);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 2, 3, 4, 3}));

    menu.clear();
    // Clearing an already empty menu is no change, hence a single 0 at the end.
    menu.clear();
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 2, 3, 4, 3, 0}));
    EXPECT_EQ(other.itemCount(), 1u);
}

TEST(MenuModel, BarChangesEmitOnce) {
    MenuBar bar;
    Counter changed(bar.changed());
    Menu* file = bar.addMenu(std::make_unique<Menu>("File"));
    Menu* view = bar.addMenu(std::make_unique<Menu>("View"));
    EXPECT_EQ(bar.menu(1), view);
    EXPECT_EQ(bar.menu(2), nullptr);
    Menu stranger;
    // Removing a menu the bar does not hold emits nothing; the count stays at the two additions.
    bar.removeMenu(&stranger);
    EXPECT_EQ(changed.count, 2);
    bar.removeMenu(file);
    EXPECT_EQ(bar.menu(0), view);
    EXPECT_EQ(changed.count, 3);
    bar.clear();
    // Only the first clear emits, taking the count from 3 to 4.
    bar.clear();
    EXPECT_EQ(bar.menuCount(), 0u);
    EXPECT_EQ(changed.count, 4);
}

TEST(MenuModel, SettersEmitItemChanged) {
    Menu menu;
    MenuItem* item = menu.addAction("Run", nullptr);
    Counter itemChanged(item->changed());
    // Connected after addAction, so that the insertion itself is not counted.
    Counter menuChanged(menu.changed());

    // These three calls repeat the values the item already has, which must stay silent.
    item->setText("Run");
    item->setChecked(false);
    item->setEnabled(true);
    EXPECT_EQ(itemChanged.count, 0);

    item->setText("Stop");
    item->setChecked(true);
    item->setEnabled(false);
    EXPECT_EQ(itemChanged.count, 3);
    EXPECT_EQ(item->text(), "Stop");
    EXPECT_TRUE(item->isChecked());
    EXPECT_FALSE(item->isEnabled());

    // A new icon or shortcut is announced even when it equals the old one.
    const Image play = Image::fromRgba(std::vector<std::uint8_t>(4, 0xff), 1, 1);
    item->setIcon(play);
    item->setIcon(play);
    item->setShortcut(Shortcut{});
    item->setShortcut(ctrl("r"));
    // Three property changes plus two icons and two shortcuts make 7.
    EXPECT_EQ(itemChanged.count, 7);
    EXPECT_EQ(item->icon().gfxImage(), play.gfxImage());
    EXPECT_EQ(item->shortcut().toString(), "Ctrl+R");
    // Item properties are not changes of the list.
    EXPECT_EQ(menuChanged.count, 0);
}

TEST(MenuModel, TriggerRunsTheActionThenEmits) {
    Menu menu;
    std::vector<std::string> log;
    MenuItem* action = menu.addAction("Go", [&] { log.push_back("action"); });
    action->triggered().connect([&] { log.push_back("triggered"); });
    action->trigger();
    EXPECT_EQ(log, (std::vector<std::string>{"action", "triggered"}));

    // An item without an action still emits triggered.
    MenuItem* empty = menu.addAction("Empty", nullptr);
    Counter emptyTriggered(empty->triggered());
    empty->trigger();
    EXPECT_EQ(emptyTriggered.count, 1);

    // Only enabled action items trigger.
    action->setEnabled(false);
    MenuItem* separator = menu.addSeparator();
    // Enabled on purpose, so that its kind alone keeps it from triggering.
    separator->setEnabled(true);
    // The action is there to leave a trace in the log if a submenu item ever ran it.
    auto sub = std::make_unique<MenuItem>(MenuItem::Kind::Submenu, "Sub", [&] { log.push_back("submenu"); });
    MenuItem* submenu = menu.addItem(std::move(sub));
    Counter separatorTriggered(separator->triggered());
    Counter submenuTriggered(submenu->triggered());
    log.clear();
    action->trigger();
    separator->trigger();
    submenu->trigger();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(separatorTriggered.count + submenuTriggered.count, 0);
}

// The action and the triggered slots may destroy the item that runs them; the sanitizers watch
// that nothing of it is touched afterwards.
TEST(MenuModel, ActionOrSlotThatDestroysItsItem) {
    MenuBar bar;
    Menu* file = bar.addMenu(std::make_unique<Menu>("File"));
    int after = 0;
    std::vector<std::string> log;

    // The captures stay readable after the item is gone.
    MenuItem* self = nullptr;
    // self is captured by reference because it receives its value only when addAction returns,
    // before the trigger.
    self = file->addAction("Remove me", [&, name = std::string("remove")] {
        file->removeItem(self);
        log.push_back(name);
        ++after;
    });
    self->triggered().connect([&] { log.push_back("triggered"); });
    self->trigger();
    // No "triggered" entry: once the action has destroyed the item, its signal is not emitted.
    EXPECT_EQ(log, (std::vector<std::string>{"remove"}));
    EXPECT_EQ(file->itemCount(), 0u);

    file->addAction("Clear", [&] {
        file->clear();
        ++after;
    })->trigger();
    EXPECT_EQ(file->itemCount(), 0u);

    Menu* view = bar.addMenu(std::make_unique<Menu>("View"));
    // Here the whole menu goes, and with it the item whose action is still running.
    view->addAction("Drop menu", [&] {
        bar.removeMenu(view);
        ++after;
    })->trigger();
    EXPECT_EQ(bar.menuCount(), 1u);

    // The item leaves from one of several triggered slots; the later slots still run.
    MenuItem* viaSlot = file->addAction("Slot", nullptr);
    int laterSlots = 0;
    // This slot destroys the signal's owner in the middle of the emission.
    viaSlot->triggered().connect([&] { file->removeItem(viaSlot); });
    viaSlot->triggered().connect([&] { ++laterSlots; });
    viaSlot->trigger();
    EXPECT_EQ(laterSlots, 1);
    EXPECT_EQ(file->itemCount(), 0u);

    // A submenu item's menu goes with its parent.
    auto more = std::make_unique<Menu>("More");
    // Taken before the move, which leaves more null.
    Menu* inner = more.get();
    file->addSubmenu("More", std::move(more));
    inner->addAction("Clear bar", [&] {
        bar.clear();
        ++after;
    })->trigger();
    EXPECT_EQ(bar.menuCount(), 0u);
    // One for each of the four self-destroying actions; the slot case is counted in laterSlots.
    EXPECT_EQ(after, 4);
}

TEST(ShortcutTable, CollectsActionItemsDepthFirst) {
    MenuBar bar;
    Menu* file = bar.addMenu(std::make_unique<Menu>("File"));
    MenuItem* open = file->addAction("Open", nullptr, ctrl("o"));
    file->addAction("No shortcut", nullptr);
    file->addSeparator();
    auto recent = std::make_unique<Menu>("Recent");
    MenuItem* first = recent->addAction("First", nullptr, Shortcut{Key::F1, KeyModifier::None, ""});
    auto deeper = std::make_unique<Menu>("Deeper");
    MenuItem* deepest = deeper->addAction("Deepest", nullptr, Shortcut{Key::F2, KeyModifier::None, ""});
    recent->addSubmenu("Deeper", std::move(deeper));
    MenuItem* last = recent->addAction("Last", nullptr, Shortcut{Key::F3, KeyModifier::None, ""});
    file->addSubmenu("Recent", std::move(recent));
    // A shortcut on the submenu item itself is never collected, nor one on a menu-less submenu item.
    file->addItem(std::make_unique<MenuItem>(MenuItem::Kind::Submenu, "Bare", nullptr, ctrl("b")));
    MenuItem* save = file->addAction("Save", nullptr, ctrl("s"));
    // Disabled items are collected all the same, since being enabled is checked when a key
    // arrives.
    save->setEnabled(false);
    bar.addMenu(nullptr);
    Menu* help = bar.addMenu(std::make_unique<Menu>("Help"));
    // Shares F1 with First; the table keeps both entries.
    MenuItem* about = help->addAction("About", nullptr, Shortcut{Key::F1, KeyModifier::None, ""});

    // Starts with a stale entry to show that rebuilding replaces the contents: appending would
    // list open twice.
    MenuShortcutTable table{open};
    rebuildShortcutTable(table, &bar);
    EXPECT_EQ(table, (MenuShortcutTable{open, first, deepest, last, save, about}));
    rebuildShortcutTable(table, nullptr);
    EXPECT_TRUE(table.empty());
}

TEST(ShortcutTable, FirstEnabledMatchWins) {
    MenuBar bar;
    std::vector<std::string> log;
    Menu* file = bar.addMenu(std::make_unique<Menu>("File"));
    MenuItem* first = file->addAction("First", [&] { log.push_back("first"); }, ctrl("s"));
    file->addAction("Second", [&] { log.push_back("second"); }, ctrl("s"));
    const Shortcut ctrlShiftS{Key::Character, KeyModifier::Ctrl | KeyModifier::Shift, "s"};
    file->addAction("Save as", [&] { log.push_back("save as"); }, ctrlShiftS);
    MenuShortcutTable table;
    rebuildShortcutTable(table, &bar);

    EXPECT_TRUE(triggerMenuShortcut(table, Key::Character, KeyModifier::Ctrl, "s"));
    // Modifiers must match exactly, so this passes over both Ctrl+S items, while the letter's case
    // is ignored: "S" matches the stored "s".
    EXPECT_TRUE(triggerMenuShortcut(table, Key::Character, KeyModifier::Ctrl | KeyModifier::Shift, "S"));
    // The table is not rebuilt, yet the next Ctrl+S skips this entry and reaches Second.
    first->setEnabled(false);
    EXPECT_TRUE(triggerMenuShortcut(table, Key::Character, KeyModifier::Ctrl, "S"));
    EXPECT_FALSE(triggerMenuShortcut(table, Key::Character, KeyModifier::Ctrl, "p"));
    EXPECT_EQ(log, (std::vector<std::string>{"first", "save as", "second"}));
}

}  // namespace
