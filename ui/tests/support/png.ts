// PNG images (8-bit grey, RGB or RGBA, not interlaced) read without an image
// library: enough to tell what a screen frame shows at a point, or how far a
// rendered page differs from a reference.
import { inflateSync } from 'node:zlib';

export interface PngImage {
  width: number;
  height: number;
  channels: number;
  /** Rows of `width * channels` bytes, top to bottom. */
  data: Uint8Array;
}

/** Decodes the rows up to and including `lastRow` (all rows by default). */
export function decodePng(png: Buffer, lastRow = Infinity): PngImage {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const chunks: Buffer[] = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const colour = body[9];
      if (body[8] !== 8 || body[12] !== 0 || ![0, 2, 6].includes(colour)) throw new Error('only 8-bit grey, RGB or RGBA PNGs without interlacing');
      channels = colour === 0 ? 1 : colour === 2 ? 3 : 4;
    }
    if (type === 'IDAT') chunks.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(chunks));
  const stride = width * channels;
  const rows = Math.min(height, lastRow + 1);
  const data = new Uint8Array(rows * stride);
  // Each row's filter refers to the row above, so rows are undone in order.
  for (let r = 0; r < rows; r += 1) {
    const start = r * (stride + 1);
    const filter = raw[start];
    const row = data.subarray(r * stride, (r + 1) * stride);
    row.set(raw.subarray(start + 1, start + 1 + stride));
    const previous = r > 0 ? data.subarray((r - 1) * stride, r * stride) : new Uint8Array(stride);
    for (let i = 0; i < stride; i += 1) {
      const left = i >= channels ? row[i - channels] : 0;
      const up = previous[i];
      const upLeft = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = left;
      else if (filter === 2) add = up;
      else if (filter === 3) add = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
        add = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      row[i] = (row[i] + add) & 255;
    }
  }
  return { width, height, channels, data };
}

export function pngPixel(png: Buffer, x: number, y: number): [number, number, number] {
  const image = decodePng(png, y);
  const i = (y * image.width + x) * image.channels;
  if (image.channels === 1) return [image.data[i], image.data[i], image.data[i]];
  return [image.data[i], image.data[i + 1], image.data[i + 2]];
}

/** The largest difference in one channel between a pixel and `hex` (#rrggbb). */
export function pixelDistance(png: Buffer, x: number, y: number, hex: string): number {
  const pixel = pngPixel(png, x, y);
  const want = [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
  return Math.max(...pixel.map((channel, i) => Math.abs(channel - want[i])));
}
