/*
 * Checks that the entry point returns null for the next version and the media_api() object for its
 * own, and that two probers are separate objects.
 */
#include "media/media_api.h"
#include "media/prober.h"

#include <gtest/gtest.h>

namespace movara::media {
namespace {

TEST(MediaApi, RefusesAnotherVersion) {
    EXPECT_EQ(movara_media_api(kMediaApiVersion + 1), nullptr);
    ASSERT_NE(movara_media_api(kMediaApiVersion), nullptr);
    EXPECT_EQ(movara_media_api(kMediaApiVersion), &media_api());
}

TEST(MediaApi, CreatesIndependentProbers) {
    auto a = media_api().create_prober();
    auto b = media_api().create_prober();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
}

} // namespace
} // namespace movara::media
