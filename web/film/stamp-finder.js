// The camera's stamp, found in its own film: the one part of the picture that changes about once a
// second, several of its cells at once, while the clock filmed changes at nearly every frame and
// the rest hardly at all. A frame is seen as the mean brightness of its cells of 8 by 8 pixels,
// which evens out the noise of the sensor and of the compression.

const cellSize = 8;
// A cell has changed between two frames where its brightness (0 to 255) moves by more than this:
// a stroke of the stamp's text that comes or goes moves it by tens.
const changeThreshold = 10;

// The mean brightness of each cell of a frame given as RGBA pixels (an ImageData), row by row.
export function cellBrightness({ data, width, height }) {
  const columns = Math.floor(width / cellSize);
  const rows = Math.floor(height / cellSize);
  const sums = new Uint32Array(columns * rows);
  for (let y = 0; y < rows * cellSize; ++y) {
    const cellRow = Math.floor(y / cellSize) * columns;
    for (let x = 0; x < columns * cellSize; ++x) {
      const pixel = (y * width + x) * 4;
      sums[cellRow + Math.floor(x / cellSize)] +=
        data[pixel] + 2 * data[pixel + 1] + data[pixel + 2];
    }
  }
  return Uint8Array.from(sums, (sum) => Math.round(sum / (4 * cellSize * cellSize)));
}

// The cells that changed from one frame to the next.
function cellsChanged(frame, frameBefore) {
  const changed = [];
  frame.forEach((brightness, cell) => {
    if (Math.abs(brightness - frameBefore[cell]) > changeThreshold) changed.push(cell);
  });
  return changed;
}

// Which of the frames (each's cell brightness, in the film's order) show the stamp turned to
// another second than the frame before: the first never. The stamp's cells are those that change in
// at most a quarter of the frames (the clock on the screen changes at nearly every one), three or
// more of them at once; a turn is then a frame in which any of them changes, be it one stroke of
// one digit. A frame in which a large part of the picture changes (the light, or the camera
// moving) tells nothing of the stamp, and is left out.
export function stampTurns(frames) {
  const cells = frames[0]?.length ?? 0;
  const changedAt = frames.map((frame, index) =>
    index === 0 ? [] : cellsChanged(frame, frames[index - 1]),
  );
  const changes = new Uint32Array(cells);
  for (const cell of changedAt.flat()) ++changes[cell];
  const rarelyChangedAt = changedAt.map((changed) => {
    const rarely = changed.filter((cell) => changes[cell] <= (frames.length - 1) / 4);
    return rarely.length <= cells / 20 ? rarely : [];
  });
  const stampCells = new Set(rarelyChangedAt.filter((changed) => changed.length >= 3).flat());
  return rarelyChangedAt.map((changed) => changed.some((cell) => stampCells.has(cell)));
}
