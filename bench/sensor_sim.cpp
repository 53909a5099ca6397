/*
 * Simulates a camera whose sensor has hot pixels at known places, to give test pictures with an
 * exact truth. CutScenes turns a photograph into scene tiles, and Simulate plants hot pixels and
 * exposes a tile three times: with them, without them, and as a black frame with them. Each
 * exposure samples one colour per site, adds noise and hot pixels, clips, interpolates the missing
 * colours and is saved as a camera-like JPEG. Chance comes from generators seeded through the
 * configuration, so the same seed and scene repeat the same shot. Planes run top-down, and
 * TopDownRow maps them to picture rows.
 */
#include "sensor_sim.h"

#include "image/testing/library_jpeg.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace sensor_sim {
namespace {

// splitmix64: the same stream on every platform and standard library, which
// std::normal_distribution does not promise.
class Random {
 public:
  explicit Random(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
  std::uint64_t Next() {
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // The top 53 bits fill a double's mantissa exactly. Dividing by 2^53 gives values from 0 up to,
  // but not including, 1.
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  // n must be above 0, as it is the divisor of the remainder.
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  // Box-Muller: two uniform numbers give two independent normal ones, of which the second is kept
  // for the next call. Calls therefore draw from the stream in turns, at least two numbers and
  // then none.
  double Gaussian() {
    if (m_hasSpare) {
      m_hasSpare = false;
      return m_spare;
    }
    double u = 0;
    // The logarithm of 0 is infinite, so a 0 is drawn again.
    do u = Uniform();
    while (u <= 0);
    const double v = Uniform();
    const double radius = std::sqrt(-2.0 * std::log(u));
    m_spare = radius * std::sin(6.283185307179586 * v);
    m_hasSpare = true;
    return radius * std::cos(6.283185307179586 * v);
  }

 private:
  std::uint64_t m_state;
  bool m_hasSpare = false;
  double m_spare = 0;
};

// A float plane, top-down.
struct Plane {
  int width = 0, height = 0;
  std::vector<float> v;
  Plane(int w, int h) : width(w), height(h), v(static_cast<std::size_t>(w) * h, 0.0f) {}
  // Does no range check and no mirroring; reads that may leave the plane have to go through get.
  float& at(int x, int y) { return v[static_cast<std::size_t>(y) * width + x]; }
  // Mirrored about the edge sites by two, so that the colour of the site
  // read stays that of the site asked for.
  float get(int x, int y) const {
    x = Mirror(x, width);
    y = Mirror(y, height);
    return v[static_cast<std::size_t>(y) * width + x];
  }
  // Index -1 becomes 1, and in a row of 1024 index 1024 becomes 2 * 1023 - 1024 = 1022. Odd stays
  // odd and even stays even, which is what keeps the site's colour. The loop serves planes so
  // small that one reflection lands beyond the other edge.
  static int Mirror(int i, int n) {
    while (i < 0 || i >= n) {
      if (i < 0) i = -i;
      if (i >= n) i = 2 * (n - 1) - i;
      // With a single site the reflections would swing between -1 and 1 without end.
      if (n == 1) return 0;
    }
    return i;
  }
};

// Channel 0 is red in bits 16 to 23, 1 is green and 2 is blue. Mosaic passes the result of
// SiteChannel straight in, so the Channel values must keep this numbering.
int Channel8(std::uint32_t pixel, int channel) { return static_cast<int>((pixel >> (16 - 8 * channel)) & 0xFF); }

Plane Mosaic(const CDib32& scene, const std::vector<HotPixel>& hotPixels, double readNoise, std::uint64_t noiseSeed) {
  const int w = scene.GetWidth(), h = scene.GetHeight();
  Plane raw(w, h);
  // Noise is drawn for each site in scan order, before any hot pixel is looked at. The same
  // noiseSeed thus gives the same noise with and without hot pixels, which Simulate relies on for
  // photo and truth.
  Random random(noiseSeed);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* row = scene.Row(TopDownRow(scene, y));
    for (int x = 0; x < w; ++x)
      raw.at(x, y) = static_cast<float>(Channel8(row[x], SiteChannel(x, y)) + readNoise * random.Gaussian());
  }
  for (const HotPixel& hot : hotPixels)
    for (const Site& site : hot.sites)
      if (site.x >= 0 && site.x < w && site.y >= 0 && site.y < h) raw.at(site.x, site.y) += static_cast<float>(site.amplitude);
  // The sensor clips at black and at full scale.
  for (float& value : raw.v) value = std::clamp(value, 0.0f, 255.0f);
  return raw;
}

// Output planes (R, G, B) from the mosaic.
struct Rgb {
  Plane c[3];
  Rgb(int w, int h) : c{Plane(w, h), Plane(w, h), Plane(w, h)} {}
};

// Each missing colour is the plain mean of its nearest sites, so a hot site spreads over 3 x 3
// pixels. A red site of 200 on black gives red 200 at its own pixel, 100 at the four pixels beside
// it and 50 at the four diagonal ones.
Rgb DemosaicBilinear(const Plane& raw) {
  const int w = raw.width, h = raw.height;
  Rgb out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Channel own = SiteChannel(x, y);
      const float here = raw.get(x, y);
      const float cross = (raw.get(x - 1, y) + raw.get(x + 1, y) + raw.get(x, y - 1) + raw.get(x, y + 1)) / 4;
      const float diagonal = (raw.get(x - 1, y - 1) + raw.get(x + 1, y - 1) + raw.get(x - 1, y + 1) + raw.get(x + 1, y + 1)) / 4;
      const float across = (raw.get(x - 1, y) + raw.get(x + 1, y)) / 2;
      const float down = (raw.get(x, y - 1) + raw.get(x, y + 1)) / 2;
      float r, g, b;
      if (own == kRed) {
        r = here, g = cross, b = diagonal;
      } else if (own == kBlue) {
        b = here, g = cross, r = diagonal;
      } else {
        g = here;
        // On a red row the red neighbours are left and right.
        if ((y & 1) == 0) r = across, b = down;
        else b = across, r = down;
      }
      out.c[0].at(x, y) = r, out.c[1].at(x, y) = g, out.c[2].at(x, y) = b;
    }
  return out;
}

Rgb DemosaicDirectional(const Plane& raw) {
  const int w = raw.width, h = raw.height;
  Rgb out(w, h);
  Plane& green = out.c[1];
  // Green first: at red and blue sites along the direction whose gradient
  // (green difference plus the own colour's second difference) is smaller.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (SiteChannel(x, y) == kGreen) {
        green.at(x, y) = raw.get(x, y);
        continue;
      }
      const float c = raw.get(x, y);
      // The site's own colour is sampled again two steps away, hence the offsets of 2. If it peaks
      // here, green is assumed to peak too: with c = 100 and 80 on both sides the second
      // difference is 40, and a quarter of it, 10, is added to the mean of the green neighbours.
      const float horizontalSecond = 2 * c - raw.get(x - 2, y) - raw.get(x + 2, y);
      const float verticalSecond = 2 * c - raw.get(x, y - 2) - raw.get(x, y + 2);
      const float dh = std::fabs(raw.get(x - 1, y) - raw.get(x + 1, y)) + std::fabs(horizontalSecond);
      const float dv = std::fabs(raw.get(x, y - 1) - raw.get(x, y + 1)) + std::fabs(verticalSecond);
      const float gh = (raw.get(x - 1, y) + raw.get(x + 1, y)) / 2 + horizontalSecond / 4;
      const float gv = (raw.get(x, y - 1) + raw.get(x, y + 1)) / 2 + verticalSecond / 4;
      // Equal gradients favour neither direction, so both estimates are averaged. The result may
      // leave 0 to 255; ToPicture clamps it at the end.
      green.at(x, y) = dh < dv ? gh : dv < dh ? gv : (gh + gv) / 2;
    }
  // Red and blue as colour differences to green, interpolated bilinearly.
  for (const Channel channel : {kRed, kBlue}) {
    Plane& plane = out.c[channel];
    // Reads green at neighbouring sites as well, so the green plane has to be complete before this
    // pass. The caller must ask for sites that carry channel in raw; mirroring keeps that true at
    // the edges.
    auto difference = [&](int x, int y) {
      const int mx = Plane::Mirror(x, w), my = Plane::Mirror(y, h);
      return raw.get(mx, my) - green.get(mx, my);
    };
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Channel own = SiteChannel(x, y);
        float d;
        if (own == channel) {
          d = difference(x, y);
        } else if (own != kGreen) {
          // A red site has its blue neighbours on the diagonals, and a blue site its red ones.
          d = (difference(x - 1, y - 1) + difference(x + 1, y - 1) + difference(x - 1, y + 1) + difference(x + 1, y + 1)) / 4;
        } else if (SiteChannel(x + 1, y) == channel) {
          // At a green site the wanted colour lies either left and right or above and below. The
          // test asks about the pattern alone, so x + 1 may lie past the last column.
          d = (difference(x - 1, y) + difference(x + 1, y)) / 2;
        } else {
          d = (difference(x, y - 1) + difference(x, y + 1)) / 2;
        }
        plane.at(x, y) = green.at(x, y) + d;
      }
  }
  return out;
}

CDib32 ToPicture(const Rgb& rgb) {
  const int w = rgb.c[0].width, h = rgb.c[0].height;
  CDib32 picture;
  picture.Resize(w, h);
  // Rounds before it clamps, so 254.6 becomes 255 and -3 becomes 0. Interpolated values can
  // overshoot either way, and an unclamped one would spill into the neighbouring channel's bits.
  auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
  for (int y = 0; y < h; ++y) {
    std::uint32_t* row = picture.Row(TopDownRow(picture, y));
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      row[x] = byte(rgb.c[0].v[i]) << 16 | byte(rgb.c[1].v[i]) << 8 | byte(rgb.c[2].v[i]);
    }
  }
  return picture;
}

// TIFF entries of IFD0, little-endian: Make, Model, DateTime.
std::vector<std::uint8_t> ExifSegment(const std::string& make, const std::string& model) {
  const std::string date = "2026:12:31 12:00:00";
  const std::string texts[3] = {make, model, date};
  const std::uint16_t tags[3] = {0x010F, 0x0110, 0x0132};
  // The TIFF header: "II" for little-endian, the fixed number 42, and the offset 8 at which the
  // directory starts.
  std::vector<std::uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put16 = [&](std::uint16_t v) { tiff.push_back(v & 0xFF), tiff.push_back(v >> 8); };
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) tiff.push_back((v >> (8 * i)) & 0xFF);
  };
  put16(3);
  // Offset of the first text stored outside the directory: 8 bytes of header, 2 for the entry
  // count, three entries of 12 and 4 for the link to the next directory make 50.
  std::uint32_t data = 8 + 2 + 3 * 12 + 4;
  for (int i = 0; i < 3; ++i) {
    const std::uint32_t count = static_cast<std::uint32_t>(texts[i].size() + 1);
    put16(tags[i]);
    put16(2);  // ASCII
    put32(count);
    // TIFF keeps a value of up to 4 bytes in the entry itself instead of an offset. A three-letter
    // make, with its closing zero, just fits.
    if (count <= 4) {
      std::uint32_t inline_ = 0;
      std::memcpy(&inline_, texts[i].c_str(), count);
      put32(inline_);
    } else {
      put32(data);
      // Each text is padded to an even length so that the next one starts on an even offset. A
      // count of 7 moves data on by 8, and the loop that writes the texts has to pad in the same
      // way.
      data += count + (count & 1);
    }
  }
  // No further directory follows.
  put32(0);
  for (const std::string& text : texts) {
    const std::size_t count = text.size() + 1;
    // Has to skip the same texts that were stored inside their entries, or the offsets handed out
    // above would no longer match.
    if (count <= 4) continue;
    tiff.insert(tiff.end(), text.begin(), text.end());
    tiff.push_back(0);
    if (count & 1) tiff.push_back(0);
  }
  // This prefix goes in front only now because the offsets count from the TIFF header, not from
  // the start of the segment.
  std::vector<std::uint8_t> segment = {'E', 'x', 'i', 'f', 0, 0};
  segment.reserve(segment.size() + tiff.size());
  segment.insert(segment.end(), tiff.begin(), tiff.end());
  return segment;
}

}  // namespace

const char* DemosaicName(Demosaic demosaic) {
  return demosaic == Demosaic::Bilinear ? "bilinear" : "directional";
}

Channel HotPixel::Colour() const {
  // sites must not be empty. Of equally strong sites the first one wins.
  const Site* strongest = &sites.front();
  for (const Site& site : sites)
    if (site.amplitude > strongest->amplitude) strongest = &site;
  return strongest->channel;
}

// Draws random places and rejects those too close to earlier hot pixels. After 100 attempts per
// wanted hot pixel it gives up, so a small picture or a wide spacing can return fewer than asked
// for.
std::vector<HotPixel> PlantHotPixels(int width, int height, const SensorConfig& config) {
  Random random(config.seed ^ 0x5EED0F5EEDull);
  std::vector<HotPixel> planted;
  std::vector<std::pair<int, int>> taken;
  // Chebyshev distance to the sites accepted so far; a distance of exactly minSpacing is allowed.
  auto farEnough = [&](int x, int y) {
    for (const auto& [tx, ty] : taken)
      if (std::max(std::abs(tx - x), std::abs(ty - y)) < config.minSpacing) return false;
    return true;
  };
  // Amplitudes are spread evenly on a logarithmic scale, so weak ones are more common than strong
  // ones. Between 20 and 180 half of them fall below 60, the geometric mean. Both scaled limits
  // must be above 0 for the logarithm.
  const double low = std::log(config.minAmplitude * config.amplitudeScale);
  const double high = std::log(config.maxAmplitude * config.amplitudeScale);
  auto amplitude = [&] { return std::exp(low + (high - low) * random.Uniform()); };
  for (int attempt = 0; static_cast<int>(planted.size()) < config.hotPixels && attempt < config.hotPixels * 100; ++attempt) {
    const int x = random.Below(width), y = random.Below(height);
    if (!farEnough(x, y)) continue;
    HotPixel hot;
    hot.sites.push_back({x, y, SiteChannel(x, y), amplitude()});
    if (random.Uniform() < config.pairFraction) {
      static constexpr int kSteps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
      const int* step = kSteps[random.Below(8)];
      const int px = x + step[0], py = y + step[1];
      // A partner that would fall outside the picture is left out, and the hot pixel stays a
      // single site.
      if (px >= 0 && px < width && py >= 0 && py < height)
        hot.sites.push_back({px, py, SiteChannel(px, py), amplitude()});
    }
    // The partner may be nearer to an earlier hot pixel than the first site is, so it is checked
    // too. The pair's own sites touch each other, so they may enter taken only after both checks.
    bool room = true;
    for (const Site& site : hot.sites) room = room && farEnough(site.x, site.y);
    if (!room) continue;
    for (const Site& site : hot.sites) taken.emplace_back(site.x, site.y);
    planted.push_back(std::move(hot));
  }
  return planted;
}

std::vector<std::uint8_t> CameraJpeg(const CDib32& picture, int quality, const std::string& make,
                                     const std::string& model) {
  const std::vector<std::uint8_t> exif = ExifSegment(make, model);
  return LibraryJpeg(
      picture,
      [quality](jpeg_compress_struct& info) {
        jpeg_set_quality(&info, quality, TRUE);
        // Without the JFIF header the Exif segment can follow directly after the start of the
        // image, where Exif expects it.
        info.write_JFIF_header = FALSE;
        // Luminance is sampled twice as densely as chroma across and equally down, which is 4:2:2:
        // one chroma sample covers two pixels side by side.
        info.comp_info[0].h_samp_factor = 2;
        info.comp_info[0].v_samp_factor = 1;
        info.comp_info[1].h_samp_factor = info.comp_info[1].v_samp_factor = 1;
        info.comp_info[2].h_samp_factor = info.comp_info[2].v_samp_factor = 1;
      },
      [&exif](jpeg_compress_struct& info) {
        // libjpeg accepts extra markers only between the start of compression and the first
        // scanline, so this cannot be done together with the settings above. A marker holds at
        // most 65533 bytes of data.
        jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
      });
}

namespace {
struct DecodeTrap {
  // Must stay the first member: libjpeg hands back a pointer to the manager, and error_exit casts
  // it to the whole DecodeTrap.
  jpeg_error_mgr manager;
  std::jmp_buf recovery;
};
}  // namespace

CDib32 DecodeJpeg(const std::vector<std::uint8_t>& bytes) {
  CDib32 picture;
  picture.Resize(0, 0);
  jpeg_decompress_struct info{};
  DecodeTrap trap{};
  info.err = jpeg_std_error(&trap.manager);
  // libjpeg requires that error_exit does not return, and its default ends the process. The jump
  // leads back to the setjmp below instead.
  trap.manager.error_exit = [](j_common_ptr common) {
    std::longjmp(reinterpret_cast<DecodeTrap*>(common->err)->recovery, 1);
  };
  trap.manager.output_message = [](j_common_ptr) {};
  jpeg_create_decompress(&info);
  if (setjmp(trap.recovery)) {
    jpeg_destroy_decompress(&info);
    picture.Resize(0, 0);
    return picture;
  }
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // In memory the bytes run blue, green, red, filler, which a little-endian machine reads as
  // 0x00RRGGBB, the layout used by the rest of the code. It also lets libjpeg write straight into
  // the picture's rows.
  info.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&info);
  picture.Resize(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
  while (info.output_scanline < info.output_height) {
    JSAMPROW pointer = reinterpret_cast<JSAMPROW>(picture.Row(TopDownRow(picture, static_cast<int>(info.output_scanline))));
    jpeg_read_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  // libjpeg leaves the filler byte undefined. Clearing it lets whole pixels be compared with ==,
  // as the metrics do.
  for (std::size_t i = 0; i < picture.PixelCount(); ++i) picture.Bits()[i] &= 0x00FFFFFFu;
  return picture;
}

std::vector<std::uint8_t> Expose(const CDib32& scene, const std::vector<HotPixel>& hotPixels,
                                 const SensorConfig& config, std::uint64_t noiseSeed) {
  // Noise and hot pixels go in before the colours are interpolated, so the demosaic spreads them
  // and the JPEG coder then sees them as it would in a camera.
  const Plane raw = Mosaic(scene, hotPixels, config.readNoise, noiseSeed);
  const Rgb rgb = config.demosaic == Demosaic::Bilinear ? DemosaicBilinear(raw) : DemosaicDirectional(raw);
  return CameraJpeg(ToPicture(rgb), config.quality, config.make, config.model);
}

Shot Simulate(const CDib32& scene, const SensorConfig& config) {
  Shot shot;
  shot.hotPixels = PlantHotPixels(scene.GetWidth(), scene.GetHeight(), config);
  const std::uint64_t photoNoise = config.seed * 3 + 1, darkNoise = config.seed * 3 + 2;
  shot.photo = Expose(scene, shot.hotPixels, config, photoNoise);
  // Uses the photo's noise seed, so before JPEG coding photo and truth differ only where hot
  // pixels reach. With another seed the noise itself would count as repair error.
  shot.truth = Expose(scene, {}, config, photoNoise);
  CDib32 black;
  black.Resize(scene.GetWidth(), scene.GetHeight());
  shot.darkNoise = Expose(black, shot.hotPixels, config, darkNoise);
  return shot;
}

// Returns no scenes if the file cannot be opened, or if half the photograph is smaller than one
// tile.
std::vector<CDib32> CutScenes(const std::string& path, int tileWidth, int tileHeight, int maxTiles) {
  std::vector<CDib32> scenes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return scenes;
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(file);
  const CDib32 photo = DecodeJpeg(bytes);
  // An odd last column or row is dropped, so each 2 x 2 block below lies inside the photograph.
  const int halfWidth = photo.GetWidth() / 2, halfHeight = photo.GetHeight() / 2;
  CDib32 half;
  half.Resize(halfWidth, halfHeight);
  for (int y = 0; y < halfHeight; ++y)
    for (int x = 0; x < halfWidth; ++x) {
      int sum[3] = {0, 0, 0};
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const std::uint32_t p = photo.GetPixel(2 * x + dx, TopDownRow(photo, 2 * y + dy));
          for (int c = 0; c < 3; ++c) sum[c] += Channel8(p, c);
        }
      // Adding 2 before the division rounds to the nearest level: a sum of 10 gives 3, not 2.
      half.SetPixel(x, TopDownRow(half, y),
                    static_cast<std::uint32_t>((sum[0] + 2) / 4) << 16 | static_cast<std::uint32_t>((sum[1] + 2) / 4) << 8 |
                        static_cast<std::uint32_t>((sum[2] + 2) / 4));
    }
  // Takes whole tiles only, row by row from the top left. A halved picture of 2304 x 1728 holds
  // two by two tiles of 1024 x 768, and the rest at the right and bottom is unused.
  for (int top = 0; top + tileHeight <= halfHeight; top += tileHeight)
    for (int left = 0; left + tileWidth <= halfWidth; left += tileWidth) {
      if (static_cast<int>(scenes.size()) >= maxTiles) return scenes;
      CDib32 tile;
      tile.Resize(tileWidth, tileHeight);
      for (int y = 0; y < tileHeight; ++y)
        for (int x = 0; x < tileWidth; ++x)
          tile.SetPixel(x, TopDownRow(tile, y), half.GetPixel(left + x, TopDownRow(half, top + y)));
      scenes.push_back(std::move(tile));
    }
  return scenes;
}

}  // namespace sensor_sim
