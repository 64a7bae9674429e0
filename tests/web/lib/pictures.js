// Small pictures made for the import tests: PNG and Windows icon files.
'use strict';

const zlib = require('node:zlib');

function crc32(bytes) {
  let c = ~0;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; ++k) c = (c >>> 1) ^ (0xEDB88320 & -(c & 1));
  }
  return ~c >>> 0;
}

function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  body.copy(out, 4);
  out.writeUInt32BE(crc32(body), 8 + data.length);
  return out;
}

// An 8-bit RGBA PNG of width x height whose pixel (x, y) is colour(x, y) = [r, g, b, a].
function png(width, height, colour, { declaredWidth = width, declaredHeight = height } = {}) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(declaredWidth, 0);
  header.writeUInt32BE(declaredHeight, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows = Buffer.alloc(height * (1 + width * 4));
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) rows.set(colour(x, y), y * (1 + width * 4) + 1 + x * 4);
  }
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
                        chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

// A palette bitmap image of an icon file: bits 4 or 8, palette [[r, g, b]...],
// index(x, y) its pixels, all opaque.
function icoBitmap(side, bits, palette, index) {
  const colours = 1 << bits;
  const rowBytes = Math.ceil(side * bits / 32) * 4;
  const maskRow = Math.ceil(side / 32) * 4;
  const out = Buffer.alloc(40 + colours * 4 + rowBytes * side + maskRow * side);
  out.writeUInt32LE(40, 0);
  out.writeInt32LE(side, 4);
  out.writeInt32LE(side * 2, 8);
  out.writeUInt16LE(1, 12);
  out.writeUInt16LE(bits, 14);
  palette.forEach(([r, g, b], i) => out.set([b, g, r, 0], 40 + i * 4));
  const pixels = 40 + colours * 4;
  for (let y = 0; y < side; ++y) {
    const row = pixels + (side - 1 - y) * rowBytes;  // bottom row first
    for (let x = 0; x < side; ++x) {
      const v = index(x, y);
      if (bits === 8) out[row + x] = v;
      else out[row + (x >> 1)] |= x % 2 ? v : v << 4;
    }
  }
  return out;
}

// An icon file of the images {side, bits, data}.
function ico(images) {
  const directory = Buffer.alloc(6 + 16 * images.length);
  directory.writeUInt16LE(1, 2);
  directory.writeUInt16LE(images.length, 4);
  let offset = directory.length;
  images.forEach((image, i) => {
    const e = 6 + 16 * i;
    directory[e] = image.side % 256;
    directory[e + 1] = image.side % 256;
    directory[e + 2] = image.bits === 4 ? 16 : 0;
    directory.writeUInt16LE(1, e + 4);
    directory.writeUInt16LE(image.bits, e + 6);
    directory.writeUInt32LE(image.data.length, e + 8);
    directory.writeUInt32LE(offset, e + 12);
    offset += image.data.length;
  });
  return Buffer.concat([directory, ...images.map((image) => image.data)]);
}

// The standard 16 colours of Windows, and a 256-colour palette of greys and hues.
const WINDOWS_16 = [[0, 0, 0], [128, 0, 0], [0, 128, 0], [128, 128, 0], [0, 0, 128], [128, 0, 128], [0, 128, 128],
                    [192, 192, 192], [128, 128, 128], [255, 0, 0], [0, 255, 0], [255, 255, 0], [0, 0, 255],
                    [255, 0, 255], [0, 255, 255], [255, 255, 255]];
const RAMP_256 = Array.from({ length: 256 }, (_, i) => [(i * 37) % 256, (i * 11) % 256, 255 - i]);

module.exports = { png, ico, icoBitmap, WINDOWS_16, RAMP_256 };
