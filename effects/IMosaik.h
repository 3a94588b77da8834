// IMosaik: a mosaic of the lower layers' picture. The picture is shrunk and read back; each
// pixel is replaced by the same pixel of one of eight photographs (mode 0), or each cell of a
// 64 x 32 grid by one of sixteen tiles (mode 1), chosen by its red level. Owns the photographs,
// the tiles and two read-back targets, all made in the constructor. Main thread.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/Effect.h"
#include "gfx/Texture.h"

class IMosaik : public Effect {
  public:
    static constexpr int kPhotoCount = 8;
    static constexpr int kTileCount = 16;
    static constexpr int kPhotoWidth = 512;  // photographs must have exactly this size
    static constexpr int kPhotoHeight = 256;
    static constexpr int kGridColumns = 64;
    static constexpr int kGridRows = 32;

    // Loads "data/imagemosaik/l1.jpg" .. "l8.jpg" and "m0.png" .. "m15.png" and makes the
    // targets; the render context must be current. A picture that is missing, cannot be decoded
    // or (for a photograph) is not 512 x 256 leaves its entry empty.
    IMosaik();

    int id() const override { return 20; }
    std::string name() const override { return "IMosaik"; }
    void render(ParamBlock& block) override;
    void describe(ParamBlock& block) override;

    // The mode of slot 10's choice: |choice| mod 2.
    static int mode(const ParamBlock& block);

    // Mode 0's remap of a 512 x 256 RGBA read-back in place: pixel i becomes pixel i of
    // photograph (red / 32); pixels whose photograph is missing become black.
    void remapToPhotos(unsigned char* rgba) const;

    std::unique_ptr<uint32_t[]>
        photos[kPhotoCount];                // 512 x 256 words R, G, B, 0, bottom row first
    std::unique_ptr<Texture> fineTarget;    // 512 x 256, clamped
    std::unique_ptr<Texture> coarseTarget;  // 64 x 32, clamped
    std::unique_ptr<Texture> tiles[kTileCount];

  private:
    void renderPhotoMosaic();
    void renderTileMosaic(const ParamBlock& block);
};

// Copies the window into screen texture 24, draws the window's picture shrunk over the whole
// w x h viewport (the target's size), copies that into `target` and reads it back into
// `target.pixels` (RGBA). Leaves `target` bound and the viewport at w x h.
void shrinkInto(Texture& target, int w, int h);
