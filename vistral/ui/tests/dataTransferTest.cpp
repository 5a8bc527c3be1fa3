/*
 * Pins down how a transfer object maps type names to bytes and how its text calls sit on top of
 * that map. setText() fills two text types at once, and text() reads them back in a fixed order of
 * preference. The remaining tests cover listing, absent types, copying and moving.
 */
#include <gtest/gtest.h>

#include <memory>

#include "vistral/ui/dataTransfer.hpp"

using vistral::ui::DataTransfer;

namespace {
// Copies byte for byte, so values such as 0xff that are not valid UTF-8 survive.
DataTransfer::Bytes bytes(const std::string& s) { return DataTransfer::Bytes(s.begin(), s.end()); }
}  // namespace

TEST(DataTransfer, SetTextStoresBothTextTypesEvenWhenEmpty) {
    DataTransfer transfer;
    transfer.setText("");
    EXPECT_TRUE(transfer.hasFormat("text/plain;charset=utf-8"));
    EXPECT_TRUE(transfer.hasFormat("text/plain"));
    EXPECT_EQ(transfer.text(), "");
    EXPECT_FALSE(transfer.hasFormat("TEXT/PLAIN"));

    transfer.setText("h\xffi");  // not UTF-8: kept byte for byte
    EXPECT_EQ(transfer.text(), "h\xffi");
    EXPECT_EQ(transfer.data("text/plain"), bytes("h\xffi"));
}

TEST(DataTransfer, TextPrefersTheUtf8TypeEvenWhenItIsEmpty) {
    DataTransfer plainOnly;
    plainOnly.setData("text/plain", bytes("plain"));
    EXPECT_EQ(plainOnly.text(), "plain");

    DataTransfer both;
    both.setData("text/plain", bytes("plain"));
    both.setData("text/plain;charset=utf-8", {});
    // Presence decides, not content: the empty UTF-8 entry wins over "plain".
    EXPECT_EQ(both.text(), "");
}

TEST(DataTransfer, FormatsAreOrderedByteWiseAndListedOnce) {
    DataTransfer transfer;
    transfer.setText("x");
    transfer.setData("image/png", bytes("one"));
    transfer.setData("image/png", bytes("two"));
    transfer.setData("Text/custom", {});
    // Upper-case 'T' (0x54) sorts before 'i' (0x69), and "text/plain" precedes the longer name it
    // begins.
    EXPECT_EQ(transfer.formats(), (std::vector<std::string>{"Text/custom", "image/png", "text/plain",
                                                            "text/plain;charset=utf-8"}));
    EXPECT_EQ(transfer.data("image/png"), bytes("two"));
    EXPECT_TRUE(transfer.hasFormat("Text/custom"));

    transfer.clear();
    EXPECT_TRUE(transfer.formats().empty());
    EXPECT_EQ(transfer.text(), "");
}

TEST(DataTransfer, AbsentTypeGivesOneSharedEmptyVectorThatOutlivesTheTransfer) {
    const DataTransfer::Bytes* first = nullptr;
    {
        auto transfer = std::make_unique<DataTransfer>();
        first = &transfer->data("image/png");
        EXPECT_EQ(first, &transfer->data("image/png"));
    }
    DataTransfer other;
    // The address matches across instances, so the empty vector belongs to no single transfer and
    // first stays valid after its source is destroyed.
    EXPECT_EQ(first, &other.data("text/html"));
    EXPECT_TRUE(first->empty());
}

TEST(DataTransfer, CopiesDuplicateAndMovesEmpty) {
    DataTransfer source;
    source.setText("a");
    DataTransfer copy = source;
    copy.setText("b");
    EXPECT_EQ(source.text(), "a");
    DataTransfer moved = std::move(source);
    EXPECT_EQ(moved.text(), "a");
    // This is stricter than the usual valid but unspecified state after a move: the source must
    // list no formats.
    EXPECT_TRUE(source.formats().empty());  // NOLINT(bugprone-use-after-move): the moved-from state is defined
}
