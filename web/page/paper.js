// The plotter's whole paper as a picture: every pixel the pen marked, on the 640 by 480 picture
// the canvas shows or off it, black on white.

// A PNG of the paper is at most this many pixels each way; a paper larger than that is cut to
// the part around the picture.
const largestSide = 8192;

// The paper's extent: the picture itself and every marked pixel, as the first and last pixel
// each way, cut to `largestSide` around the picture.
export function paperExtent(marks, width, height) {
  let left = 0, top = 0, right = width - 1, bottom = height - 1;
  for (let i = 0; i < marks.length; i += 2) {
    left = Math.min(left, marks[i]);
    right = Math.max(right, marks[i]);
    top = Math.min(top, marks[i + 1]);
    bottom = Math.max(bottom, marks[i + 1]);
  }
  const cut = (first, last, size) => {
    const spare = Math.floor((largestSide - size) / 2);
    return [Math.max(first, -spare), Math.min(last, size - 1 + spare)];
  };
  const [x0, x1] = cut(left, right, width);
  const [y0, y1] = cut(top, bottom, height);
  return {
    left: x0, top: y0, width: x1 - x0 + 1, height: y1 - y0 + 1,
    cut: x0 !== left || x1 !== right || y0 !== top || y1 !== bottom,
  };
}

// The paper drawn on a canvas of its own, pixel for pixel.
export function paperCanvas(marks, extent) {
  const canvas = document.createElement('canvas');
  canvas.width = extent.width;
  canvas.height = extent.height;
  const context = canvas.getContext('2d');
  const image = context.createImageData(extent.width, extent.height);
  const pixels = new Uint32Array(image.data.buffer);
  pixels.fill(0xffffffff);
  for (let i = 0; i < marks.length; i += 2) {
    const x = marks[i] - extent.left, y = marks[i + 1] - extent.top;
    if (x >= 0 && y >= 0 && x < extent.width && y < extent.height) {
      pixels[y * extent.width + x] = 0xff000000;
    }
  }
  context.putImageData(image, 0, 0);
  return canvas;
}

export function canvasPng(canvas) {
  return new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
}
