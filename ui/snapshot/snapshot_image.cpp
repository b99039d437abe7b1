/*
 * Reduces a snapshot to an 8-bit paletted image with one transparent colour. Every non-background
 * colour is counted; at most 255 colours are kept as they are, and more go to MedianCut, which
 * splits boxes measured by Measure and averages each box. Each counted colour is then mapped once
 * to its Nearest palette entry, and pixels are written as indexes, with index 0 kept for the
 * background.
 */
#include "snapshot/snapshot_image.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <vector>

namespace corvane {

namespace {

struct ColorCount {
  QRgb color;
  qint64 count;
};

// Channel 0 is red, 1 is green and any other number is blue.
int Channel(QRgb color, int channel) { return channel == 0 ? qRed(color) : channel == 1 ? qGreen(color) : qBlue(color); }

// A box of colours of the median cut, a range of the shared vector.
struct Box {
  std::size_t begin, end;
  int widestChannel = 0;
  int width = 0;
};

// A later channel wins only with a strictly larger spread, so ties go to red, and a range of one
// colour has width 0.
Box Measure(const std::vector<ColorCount>& colors, std::size_t begin, std::size_t end) {
  Box box{begin, end};
  for (int c = 0; c < 3; ++c) {
    int low = 255, high = 0;
    for (std::size_t i = begin; i < end; ++i) {
      low = std::min(low, Channel(colors[i].color, c));
      high = std::max(high, Channel(colors[i].color, c));
    }
    if (high - low > box.width) box = Box{begin, end, c, high - low};
  }
  return box;
}

QRgb Average(const std::vector<ColorCount>& colors, const Box& box) {
  std::array<qint64, 3> sum{};
  qint64 total = 0;
  for (std::size_t i = box.begin; i < box.end; ++i) {
    for (int c = 0; c < 3; ++c) sum[static_cast<std::size_t>(c)] += Channel(colors[i].color, c) * colors[i].count;
    total += colors[i].count;
  }
  // The mean is weighted by pixel count and rounded: counts 1 and 3 of blue 0 and 100 give (300 +
  // 2) / 4 = 75. Each count is at least 1, so total is never 0.
  const auto mean = [&](int c) { return static_cast<int>((sum[static_cast<std::size_t>(c)] + total / 2) / total); };
  return qRgb(mean(0), mean(1), mean(2));
}

// Splits the widest box at its weighted median until `wanted` boxes exist.
std::vector<QRgb> MedianCut(std::vector<ColorCount> colors, std::size_t wanted) {
  std::vector<Box> boxes{Measure(colors, 0, colors.size())};
  while (boxes.size() < wanted) {
    const auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.width < b.width; });
    // Colours are distinct histogram keys, so a widest width of 0 means every box holds one
    // colour, and fewer boxes than wanted can come back.
    if (widest->width == 0) break;
    const Box box = *widest;
    std::sort(colors.begin() + static_cast<std::ptrdiff_t>(box.begin), colors.begin() + static_cast<std::ptrdiff_t>(box.end),
              [&](const ColorCount& a, const ColorCount& b) {
                return Channel(a.color, box.widestChannel) < Channel(b.color, box.widestChannel);
              });
    qint64 total = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) total += colors[i].count;
    std::size_t split = box.begin + 1;
    // The split follows the count-weighted median but keeps at least one colour on each side:
    // counts 1, 1, 6 stop at split 2, leaving boxes of two colours and of one.
    for (qint64 seen = colors[box.begin].count; split + 1 < box.end && seen * 2 < total; ++split) seen += colors[split].count;
    *widest = Measure(colors, box.begin, split);
    boxes.push_back(Measure(colors, split, box.end));
  }
  std::vector<QRgb> palette;
  for (const Box& box : boxes) palette.push_back(Average(colors, box));
  return palette;
}

int Nearest(const std::vector<QRgb>& palette, QRgb color) {
  int best = 0;
  int bestDistance = INT_MAX;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const int dr = qRed(palette[i]) - qRed(color), dg = qGreen(palette[i]) - qGreen(color), db = qBlue(palette[i]) - qBlue(color);
    const int distance = dr * dr + dg * dg + db * db;
    // Uses squared RGB distance; on a tie the earlier entry stays.
    if (distance < bestDistance) best = static_cast<int>(i), bestDistance = distance;
  }
  return best;
}

}  // namespace

QImage PalettedWithTransparentBackground(const QImage& image, QRgb background) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  // Alpha is dropped from the background and forced to 255 on every pixel, so comparisons and
  // histogram keys see RGB only.
  background = qRgb(qRed(background), qGreen(background), qBlue(background));
  QHash<QRgb, qint64> histogram;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x)
      if (const QRgb color = line[x] | 0xFF000000u; color != background) ++histogram[color];
  }
  std::vector<ColorCount> colors;
  for (auto it = histogram.cbegin(); it != histogram.cend(); ++it) colors.push_back({it.key(), it.value()});
  constexpr std::size_t kOpaqueColors = 255;  // index 0 is the transparent background
  std::vector<QRgb> palette;
  if (colors.size() <= kOpaqueColors) {
    for (const ColorCount& c : colors) palette.push_back(c.color);
  } else {
    palette = MedianCut(std::move(colors), kOpaqueColors);
    // A box of colours around the background can average to exactly it;
    // that colour is the transparent one, so the box takes its neighbour.
    for (QRgb& color : palette)
      if (color == background) color = qRgb(qRed(color), qGreen(color), qBlue(color) + (qBlue(color) < 255 ? 1 : -1));
  }

  QList<QRgb> table{qRgba(qRed(background), qGreen(background), qBlue(background), 0)};
  for (const QRgb color : palette) table.push_back(color);
  QHash<QRgb, uchar> indexOf;
  for (auto it = histogram.cbegin(); it != histogram.cend(); ++it)
    indexOf.insert(it.key(), static_cast<uchar>(1 + Nearest(palette, it.key())));

  QImage paletted(rgb.size(), QImage::Format_Indexed8);
  paletted.setColorTable(table);
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    uchar* out = paletted.scanLine(y);
    for (int x = 0; x < rgb.width(); ++x) {
      const QRgb color = in[x] | 0xFF000000u;
      // Every non-background pixel was counted, so indexOf holds its colour.
      out[x] = color == background ? uchar{0} : indexOf.value(color);
    }
  }
  return paletted;
}

}  // namespace corvane
