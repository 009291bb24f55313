// SPDX-License-Identifier: GPL-3.0-or-later
// Searches for the colour-safe view's colours: the CGA inks and the games' backgrounds moved as
// little as they must so that every pair the games put on each other stays apart (CIEDE2000)
// for normal vision and under protanopia, deuteranopia and tritanopia. Prints the table for
// the host's colour-safe view and every pair's figures; the same table for the same seed.
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>

#include "host/colour_vision.h"
#include "host/screen_image.h"

namespace {

using host::AllVisions;
using host::SeenDifference;
using Table = std::array<uint32_t, 16>;

// The colours the search may move: the backgrounds blue and brown, and the inks of both
// palettes (black stays black).
constexpr std::array<uint8_t, 8> Movable = {1, 6, 10, 11, 12, 13, 14, 15};
// One above the bar, so that no pair sits on its edge.
constexpr double Goal = host::SafeDifference + 1;

Table Card()
{
    Table t{};
    for (uint8_t i = 0; i < 16; ++i) t[i] = host::RgbiColour(i);
    return t;
}

double Cost(const Table& table, const Table& card)
{
    double cost = 0;
    for (const host::ColourPair& p : host::GameColourPairs()) {
        for (host::Vision v : AllVisions) {
            const double short_by = Goal - SeenDifference(table[p.a], table[p.b], v);
            if (short_by > 0) cost += 1000 * short_by * short_by;
        }
    }
    // Keep the look: each moved colour as near the card's own as it can stay.
    for (uint8_t i : Movable) cost += SeenDifference(table[i], card[i], host::Vision::Normal);
    return cost;
}

uint32_t Nudge(uint32_t rgb, std::mt19937& rng, int reach)
{
    std::uniform_int_distribution<int> step(-reach, reach);
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const int c = static_cast<int>((rgb >> shift) & 0xFF) + step(rng);
        out |= static_cast<uint32_t>(c < 0 ? 0 : c > 255 ? 255 : c) << shift;
    }
    return out;
}

}  // namespace

int main()
{
    const Table card = Card();
    std::mt19937 rng(1983);
    Table best = card;
    double best_cost = Cost(best, card);
    std::uniform_int_distribution<size_t> pick(0, Movable.size() - 1);
    // A greedy walk with shrinking steps: wide moves first, then fine ones.
    for (int round = 0; round < 200000; ++round) {
        Table trial = best;
        const int reach = round < 100000 ? 48 : round < 170000 ? 16 : 4;
        const uint8_t i = Movable[pick(rng)];
        trial[i] = Nudge(trial[i], rng, reach);
        const double c = Cost(trial, card);
        if (c < best_cost) {
            best = trial;
            best_cost = c;
        }
    }
    for (size_t i = 0; i < 16; ++i) std::printf("0x%06X,%s", best[i], i % 8 == 7 ? "\n" : " ");
    double worst = 1e9;
    for (const host::ColourPair& p : host::GameColourPairs()) {
        std::printf("%2d-%2d", p.a, p.b);
        for (host::Vision v : AllVisions) {
            const double d = SeenDifference(best[p.a], best[p.b], v);
            worst = d < worst ? d : worst;
            std::printf("  %s %5.1f (card %5.1f)", host::VisionName(v), d,
                        SeenDifference(card[p.a], card[p.b], v));
        }
        std::printf("\n");
    }
    std::printf("smallest difference: %.1f\n", worst);
    return 0;
}
