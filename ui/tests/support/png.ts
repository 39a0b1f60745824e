// One pixel of a PNG image (8-bit RGB or RGBA, not interlaced), read
// without an image library: enough to tell what a screen frame shows at a
// point.
import { inflateSync } from 'node:zlib';

export function pngPixel(png: Buffer, x: number, y: number): [number, number, number] {
  let at = 8;
  let width = 0;
  let channels = 0;
  const data: Buffer[] = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      if (body[8] !== 8 || body[12] !== 0 || (body[9] !== 2 && body[9] !== 6)) throw new Error('only 8-bit RGB(A) PNGs without interlacing');
      channels = body[9] === 6 ? 4 : 3;
    }
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  let previous = new Uint8Array(stride);
  let row = new Uint8Array(stride);
  // Each row's filter refers to the row above, so rows are undone in order.
  for (let r = 0; r <= y; r += 1) {
    const start = r * (stride + 1);
    const filter = raw[start];
    row = new Uint8Array(raw.subarray(start + 1, start + 1 + stride));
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
    previous = row;
  }
  const i = x * channels;
  return [row[i], row[i + 1], row[i + 2]];
}

/** The largest difference in one channel between a pixel and `hex` (#rrggbb). */
export function pixelDistance(png: Buffer, x: number, y: number, hex: string): number {
  const pixel = pngPixel(png, x, y);
  const want = [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
  return Math.max(...pixel.map((channel, i) => Math.abs(channel - want[i])));
}
