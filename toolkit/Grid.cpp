#include "toolkit/Grid.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tk {

std::vector<int> trackLengths(const std::vector<Track>& tracks, int length, int spacing)
{
    int rest = length - spacing * std::max(0, int(tracks.size()) - 1);
    int totalWeight = 0;
    for (const Track& track : tracks) {
        rest -= track.pixels;
        totalWeight += track.weight;
    }
    rest = std::max(0, rest);
    // Each weighted track ends where its weight so far puts it: the roundings never
    // add up to more or less than the rest.
    std::vector<int> lengths;
    int weightSoFar = 0, endSoFar = 0;
    for (const Track& track : tracks) {
        int weightedPart = 0;
        if (track.weight > 0) {
            weightSoFar += track.weight;
            const int end = int(static_cast<long long>(rest) * weightSoFar / totalWeight);
            weightedPart = end - endSoFar;
            endSoFar = end;
        }
        lengths.push_back(track.pixels + weightedPart);
    }
    return lengths;
}

Grid::Grid(std::vector<Track> columns, std::vector<Track> rows, int margin, int spacing)
    : columns_(std::move(columns)), rows_(std::move(rows)), margin_(margin), spacing_(spacing)
{
    fit({});
}

void Grid::fit(Bounds area)
{
    columnSpans_ = lay(columns_, area.left + margin_, area.width - 2 * margin_, spacing_);
    rowSpans_ = lay(rows_, area.top + margin_, area.height - 2 * margin_, spacing_);
}

std::vector<Grid::Span> Grid::lay(const std::vector<Track>& tracks, int start, int length, int spacing)
{
    std::vector<Span> spans;
    for (int trackLength : trackLengths(tracks, length, spacing)) {
        spans.push_back({start, trackLength});
        start += trackLength + spacing;
    }
    return spans;
}

Grid::Span Grid::join(const std::vector<Span>& spans, int first, int count)
{
    if (first < 0 || count < 1 || first + count > int(spans.size()))
        throw std::out_of_range("no such cell in the grid");
    const Span& last = spans[std::size_t(first + count - 1)];
    return {spans[std::size_t(first)].start, last.start + last.length - spans[std::size_t(first)].start};
}

Bounds Grid::cell(int column, int row, int columnSpan, int rowSpan) const
{
    const Span across = join(columnSpans_, column, columnSpan);
    const Span down = join(rowSpans_, row, rowSpan);
    return {across.start, down.start, across.length, down.length};
}

int scaledPixelHeight(int available, double share, int minimum, int maximum)
{
    return std::clamp(int(std::floor(available * share)), minimum, maximum);
}

}  // namespace tk
