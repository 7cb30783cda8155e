// The pixel formats of the embedded host's planar frames: YUV 4:2:0,
// 4:2:2, 4:4:4 and 4:1:1 (planes Y, U, V) and greyscale (Y alone), of 8 to
// 16 bits a sample. Samples above 8 bits take two bytes, little-endian.
#ifndef QUORVANT_EMBEDDED_HOST_PIXEL_FORMAT_H
#define QUORVANT_EMBEDDED_HOST_PIXEL_FORMAT_H

namespace quorvant::embedded {

// How the chroma planes are subsampled; grey frames have none.
enum class Subsampling { yuv420, yuv422, yuv444, yuv411, grey };

struct PixelFormat {
  Subsampling subsampling = Subsampling::yuv420;
  int bits = 8;

  bool operator==(const PixelFormat& other) const {
    return subsampling == other.subsampling && bits == other.bits;
  }
  bool operator!=(const PixelFormat& other) const { return !(*this == other); }

  int bytesPerSample() const { return bits > 8 ? 2 : 1; }
  bool hasChroma() const { return subsampling != Subsampling::grey; }
  int planeCount() const { return hasChroma() ? 3 : 1; }
  // Luma samples per chroma sample across and down, as shifts.
  int chromaShiftX() const {
    switch (subsampling) {
      case Subsampling::yuv420:
      case Subsampling::yuv422:
        return 1;
      case Subsampling::yuv411:
        return 2;
      default:
        return 0;
    }
  }
  int chromaShiftY() const { return subsampling == Subsampling::yuv420 ? 1 : 0; }
  // Samples across and rows of plane 0 (Y), 1 (U) or 2 (V) of a frame of
  // this format and size.
  int planeWidth(int plane, int width) const { return plane ? width >> chromaShiftX() : width; }
  int planeHeight(int plane, int height) const { return plane ? height >> chromaShiftY() : height; }
};

}  // namespace quorvant::embedded

#endif  // QUORVANT_EMBEDDED_HOST_PIXEL_FORMAT_H
