#pragma once
// The worlds of the current generation's evaluation runs. Every individual
// of a generation meets the same world seeds, so each world is made once,
// before the individuals are evaluated, instead of once per individual and
// run. A world is a function of its seed alone, so a cached world is always
// the right one for its seed, however old.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

template <typename World>
class WorldCache {
public:
    // Worlds beyond this many runs are not kept (they are made per run).
    static constexpr uint64_t MAX_RUNS = 4096;

    // Has the worlds of runs 0 .. runs - 1 at hand, run i made by
    // make(seed_of(i)); worlds whose seed is unchanged are kept. Called on
    // one thread while no evaluation runs.
    template <typename SeedOf, typename Make>
    void prepare(uint64_t runs, const SeedOf& seed_of, const Make& make)
    {
        const uint64_t kept = std::min(runs, MAX_RUNS);
        _entries.resize(kept);
        for (uint64_t i = 0; i < kept; ++i) {
            const uint64_t seed = seed_of(i);
            Entry& e = _entries[i];
            if (e.world && e.seed == seed)
                continue;
            e.seed = seed;
            if (i > 0 && _entries[i - 1].seed == seed)
                e.world = _entries[i - 1].world;  // runs of one seed share their world
            else
                e.world = std::make_shared<const World>(make(seed));
        }
    }

    // The world of run i when it was made from this seed, else null. Only
    // reads, so any number of threads may ask at once; the reference leaves
    // the count of owners alone, which every thread would otherwise change
    // in every run. It stays valid until the next prepare.
    const std::shared_ptr<const World>& find(uint64_t run, uint64_t seed) const
    {
        static const std::shared_ptr<const World> none;
        if (run < _entries.size() && _entries[run].seed == seed)
            return _entries[run].world;
        return none;
    }

private:
    struct Entry {
        uint64_t seed = 0;
        std::shared_ptr<const World> world;
    };
    std::vector<Entry> _entries;
};
