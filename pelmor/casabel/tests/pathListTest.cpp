/*
 * Checks a list that keeps many paths as raw bytes and hands them back unchanged, by index, by
 * iteration, as C strings and as filesystem paths. Paths can be added whole, as folder and name,
 * or by appending another list, and the ways must agree. A plain vector of strings built alongside
 * serves as the reference. The last test reads one finished list from several threads, with no
 * writer left.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pelmor/casabel/data/pathList.hpp"

namespace pelmor::casabel {
namespace {

namespace fs = std::filesystem;

// Paths as the walk may meet them: Latin-1 and broken UTF-8 bytes, a name of the longest kind a
// folder allows at the end of a path of thousands of bytes, the root, and an empty one.
std::vector<std::string> awkwardPaths() {
    // Each round adds 201 bytes to the first 4, so the loop ends after 25 rounds at 5029 bytes.
    std::string deep = "/tmp";
    while (deep.size() < 5000) {
        deep += "/" + std::string(200, 'd');
    }
    return {
        "/pics/caf\xe9.jpg",
        "/pics/\xff\xfe\x80.png",
        "/pics/\xc3\xa9t\xc3\xa9.webp",
        deep + "/" + std::string(255, 'n'),
        "relative/a.gif",
        "/",
        "",
    };
}

TEST(PathList, KeepsEveryPathByteForByteInItsOrder) {
    const std::vector<std::string> expected = awkwardPaths();
    PathList joined;
    PathList whole;
    std::size_t bytes = 0;
    for (const std::string& text : expected) {
        // Cuts just behind the last slash: "relative/a.gif" splits at 9, "/" leaves an empty name,
        // and a path without a slash has an empty folder.
        const std::size_t cut = text.rfind('/') == std::string::npos ? 0 : text.rfind('/') + 1;
        joined.append(std::string_view(text).substr(0, cut), std::string_view(text).substr(cut));
        whole.append(text);
        // Each path takes one byte more than its text, for the zero that ends it.
        bytes += text.size() + 1;
    }
    for (const PathList* list : {&joined, &whole}) {
        ASSERT_EQ(list->size(), expected.size());
        EXPECT_EQ(list->byteSize(), bytes);
        std::size_t i = 0;
        for (const std::string_view path : *list) {
            SCOPED_TRACE(i);
            EXPECT_EQ(path, expected[i]);
            EXPECT_EQ((*list)[i], expected[i]);
            // strlen stops at the first zero byte, so this shows that the terminator sits right
            // behind the path and not further on.
            EXPECT_EQ(std::strlen(list->c_str(i)), expected[i].size());
            EXPECT_EQ(list->c_str(i), expected[i]);
            EXPECT_EQ(list->path(i).native(), expected[i]);
            ++i;
        }
        EXPECT_EQ(i, expected.size());
    }
    std::vector<fs::path> asPaths(expected.begin(), expected.end());
    EXPECT_EQ(whole.paths(), asPaths);
}

TEST(PathList, AppendingListsKeepsOrderAndAClearedListStartsAfresh) {
    PathList batch;
    PathList all;
    std::vector<std::string> expected;
    for (int round = 0; round < 50; ++round) {
        batch.clear();
        EXPECT_TRUE(batch.empty());
        // Every seventh round, the first included, appends an empty batch, which must leave the
        // list as it was.
        for (int i = 0; i < round % 7; ++i) {
            const std::string name = "img" + std::to_string(round) + "_" + std::to_string(i) + ".jpg";
            batch.append("/shoot/", name);
            expected.push_back("/shoot/" + name);
        }
        all.append(batch);
        ASSERT_EQ(all.size(), expected.size());
    }
    all.append(PathList{});
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(all[i], expected[i]) << i;
        ASSERT_EQ(all.c_str(i), expected[i]) << i;
    }
}

// A finished list handed to other threads is read by all of them at once, whole and exact.
TEST(PathList, ReadAtOnceFromManyThreads) {
    auto list = std::make_shared<PathList>();
    std::vector<std::string> expected;
    for (int i = 0; i < 20000; ++i) {
        expected.push_back("/folder" + std::to_string(i % 97) + "/\xe9" + std::to_string(i) + ".png");
        list->append(expected.back());
    }
    const std::shared_ptr<const PathList> shared = std::move(list);
    // Each reader counts in an element of its own, and the vector never grows, so the references
    // held by the threads stay valid.
    std::vector<std::size_t> matching(6, 0);
    {
        // A jthread joins when it is destroyed, so the end of this block waits for all readers
        // before the counts are looked at.
        std::vector<std::jthread> readers;
        for (std::size_t reader = 0; reader < matching.size(); ++reader) {
            readers.emplace_back([shared, &expected, &count = matching[reader], reader] {
                // Each reader starts elsewhere, so that they meet on the same bytes.
                for (std::size_t n = 0; n < shared->size(); ++n) {
                    // The shift wraps around, so each reader still visits every index exactly once
                    // and a full count equals the list's size.
                    const std::size_t i = (n + reader * 3331) % shared->size();
                    count += (*shared)[i] == expected[i] && std::strlen(shared->c_str(i)) == expected[i].size();
                }
            });
        }
    }
    for (const std::size_t count : matching) {
        EXPECT_EQ(count, expected.size());
    }
}

}  // namespace
}  // namespace pelmor::casabel
