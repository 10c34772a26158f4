/*
 * Checks that printed text parses back to the same print, that a failed parse drops the earlier
 * tree, and that malformed or too deeply nested text is refused.
 */
#include "platform/json/json.h"

#include <gtest/gtest.h>

#include <string>

using orv::platform::json::Document;

TEST(JsonDocument, ParsePrintAndRefusals) {
    Document d;
    EXPECT_FALSE(d.HasTree());
    EXPECT_EQ(d.Print(), "");
    ASSERT_TRUE(d.Parse("{\"a\": [1, 2.5, \"x\\\"y\"], \"b\": null}"));
    Document again;
    ASSERT_TRUE(again.Parse(d.Print()));
    EXPECT_EQ(again.Print(), d.Print());

    std::string where;
    EXPECT_FALSE(d.Parse("{\"a\": tru}", &where));
    EXPECT_FALSE(d.HasTree()) << "a failed parse leaves no tree";
    EXPECT_EQ(where.substr(0, 3), "tru");
    // Nesting far deeper than any page sends is refused, not followed.
    EXPECT_FALSE(d.Parse(std::string(10000, '[') + std::string(10000, ']')));
    // The explicit length 7 keeps the zero byte and what follows it; without it the string would
    // end at the comma.
    EXPECT_FALSE(d.Parse(std::string("[1,\0 2]", 7)));

    d.MakeTitledArray(3, "hello");
    ASSERT_TRUE(again.Parse(d.Print()));
    EXPECT_NE(d.Print().find("\"isDone\":\t1"), std::string::npos) << d.Print();
}
