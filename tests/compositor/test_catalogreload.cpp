// Catalogues are rebuilt on the GUI thread after add-on installs while the compositor, audio and
// export threads keep looking packages up and reading them. Run under AddressSanitizer and
// ThreadSanitizer as well (compositor_catalog_reload_tests).
#include "compositor/effectcatalog.h"
#include "compositor/transitioncatalog.h"

#include "model/project.h"

#include "packagetestutil.h"
#include "support/packagefixtures.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using tovel::test::packageFixturePath;
using tovel::test::plainShader;
using tovel::test::writePackageFiles;

namespace {

class CatalogReloadTest : public tovel::test::TempDirTest {};

// Four readers look packages up without a pause while this thread swaps both catalogues between
// two trees.
TEST_F(CatalogReloadTest, LookupsStayValidWhileCataloguesAreRebuilt)
{
    // A second tree with the same ids but other content, so that every reload really replaces them.
    const QString other = tempPath("other");
    // Whatever the readers check has to hold for this tree too, since a lookup may meet either
    // build. The wipe here declares no softness, yet the readers expect the value set on the
    // transition to come through.
    ASSERT_TRUE(writePackageFiles(
        other, {{"tint/effect.json", R"({"backend": "gpu", "id": "color_tint", "displayName": "Other tint",
                    "parameters": [{"identifier": "amount"}], "pipeline": {"passes": [{"fragmentShader": "a.frag"}]}})"},
                {"tint/a.frag", plainShader()},
                {"hue/effect.json", R"({"backend": "libav", "id": "hue_shift", "filterName": "hue",
                    "parameters": [{"identifier": "h"}]})"},
                {"wipe/transition.json", R"({"id": "wipe", "audioCurve": "dip",
                    "pipeline": {"passes": [{"fragmentShader": "a.frag"}]}})"},
                {"wipe/a.frag", plainShader()}}));
    const QStringList effectTrees[] = {{packageFixturePath("effects")}, {other}};
    const QStringList transitionTrees[] = {{packageFixturePath("transitions")}, {other}};
    // The first build is in place before any reader starts, so a lookup that finds nothing counts
    // as broken.
    EffectCatalog::reload(effectTrees[0]);
    TransitionCatalog::reload(transitionTrees[0]);

    std::atomic<bool> stop{false};
    std::atomic<long> lookups{0};
    // Readers only count failures. The expectations run on the main thread after the joins.
    std::atomic<long> broken{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&, r] {
            tovel::EffectInstance effect;
            effect.catalogId = "color_tint";
            effect.parameters = {{"amount", 0.25}};
            tovel::EffectInstance named;
            named.name = "hue";
            named.parameters = {{"h", 30}};
            tovel::Transition transition;
            transition.kind = "wipe";
            transition.parameters = {{"softness", 0.2}};
            // Relaxed order is enough, because the flag only ends the loop and hands over no other
            // data.
            while (!stop.load(std::memory_order_relaxed)) {
                // Hold what was found across the other lookups, as a frame does.
                const std::shared_ptr<const EffectPackage> tint = EffectCatalog::find("color_tint");
                // A reload may fall between the two lookups, so tint and wipe can come from
                // different trees.
                const std::shared_ptr<const TransitionPackage> wipe = TransitionCatalog::find("wipe");
                if (!tint || !wipe || tint->pipeline.passes.isEmpty() || wipe->pipeline.passes.isEmpty()) {
                    ++broken;
                    continue;
                }
                // The catalogue may have dropped this package by now. The shared pointer keeps it
                // alive while it is read.
                const QVariantMap values = EffectCatalog::parameterValues(effect, *tint);
                const QVariantMap transitionValues = TransitionCatalog::parameterValues(transition, *wipe);
                if (values.value("amount").toDouble() != 0.25 || tint->pipeline.passes[0].fragmentSource.isEmpty()
                    || wipe->audioCurve.isEmpty() || transitionValues.value("softness").toDouble() != 0.2)
                    ++broken;
                // Even readers copy the whole lists, odd ones resolve an effect that has a name
                // but no catalogue id, so both paths run against the reloads.
                if (r % 2 == 0) {
                    const QList<EffectPackage> all = EffectCatalog::effects();
                    const QList<EffectCategory> categories = EffectCatalog::categories();
                    if (all.isEmpty() || categories.size() < 4)
                        ++broken;
                } else if (EffectCatalog::libavFilterSpec(named, nullptr) != "hue=h=30") {
                    ++broken;
                }
                ++lookups;
            }
        });
    }

    // Round 0 loads the first tree again and round 199 ends on the second.
    for (int i = 0; i < 200; ++i) {
        EffectCatalog::reload(effectTrees[i % 2]);
        TransitionCatalog::reload(transitionTrees[i % 2]);
    }
    // Let every reader see the last build too.
    const long seen = lookups.load();
    // The counter is shared. Each of the four readers can have had one pass under way when it was
    // read, so at least four of these eight began after the last reload.
    while (lookups.load() < seen + 8)
        std::this_thread::yield();
    stop = true;
    // The threads hold references to locals of this test, so they must end before it returns.
    for (std::thread &reader : readers)
        reader.join();

    EXPECT_EQ(broken.load(), 0);
    EXPECT_GT(lookups.load(), 0);
    EffectCatalog::reload({tempPath("none")});
    TransitionCatalog::reload({tempPath("none")});
}

TEST_F(CatalogReloadTest, FirstUseRacesWithAReload)
{
    // Run alone (as CTest does) the lookups below are the catalogue's first use.
    const QByteArray previous = qgetenv("TOVEL_EFFECTS_DIR");
    // Set before the threads start, so that whichever call builds the catalogue first sees the
    // fixture folder.
    qputenv("TOVEL_EFFECTS_DIR", packageFixturePath("effects").toLocal8Bit());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 20; ++i)
                EffectCatalog::find("two_pass_blur");
        });
    EffectCatalog::reload();
    for (std::thread &thread : threads)
        thread.join();
    // Restored only after the joins, when no lookup can be running. The find below still expects
    // the package from the build already made.
    qputenv("TOVEL_EFFECTS_DIR", previous);
    const auto blur = EffectCatalog::find("two_pass_blur");
    ASSERT_TRUE(blur);
    EXPECT_EQ(blur->pipeline.passes.size(), 2);
}

} // namespace
