// The plotter's whole paper as a picture drawn by the page, pixel for pixel: the runs of marked
// pixels that the simulator's paper gives, black on white.

// A PNG of more pixels than this is not drawn here: the SVG holds any paper.
const largestArea = 64 * 1024 * 1024;

// The paper on a canvas of its own, or nothing when it is too large to draw.
export function paperCanvas(picture) {
  if (picture.width * picture.height > largestArea) return null;
  const canvas = document.createElement('canvas');
  canvas.width = picture.width;
  canvas.height = picture.height;
  const context = canvas.getContext('2d');
  context.fillStyle = 'white';
  context.fillRect(0, 0, picture.width, picture.height);
  context.fillStyle = 'black';
  for (let i = 0; i < picture.runs.length; i += 3) {
    context.fillRect(picture.runs[i + 1], picture.runs[i], picture.runs[i + 2], 1);
  }
  return canvas;
}

export function canvasPng(canvas) {
  return new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
}
