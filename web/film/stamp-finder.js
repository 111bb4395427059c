// The camera's stamp, found in its own film: the one part of the picture that changes about once a
// second, several of its cells at once, while the clock filmed changes at nearly every frame and
// the rest hardly at all. A frame is seen as the mean brightness of its cells of 8 by 8 pixels,
// which evens out the noise of the sensor and of the compression.

export const cellSize = 8;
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

// Cells as groups of cells near one another: a character's strokes, and the characters of one
// line, at most two rows and four columns apart; each cell by its index.
function groupsOf(cells, columns) {
  const left = new Set(cells);
  const groups = [];
  for (const first of cells) {
    if (!left.delete(first)) continue;
    const group = [first];
    for (let next = 0; next < group.length; ++next) {
      const [row, column] = [Math.floor(group[next] / columns), group[next] % columns];
      for (const cell of left) {
        const [otherRow, otherColumn] = [Math.floor(cell / columns), cell % columns];
        if (Math.abs(otherRow - row) <= 2 && Math.abs(otherColumn - column) <= 4) {
          left.delete(cell);
          group.push(cell);
        }
      }
    }
    groups.push(group);
  }
  return groups;
}

// Which of the frames (each's cell brightness, `columns` cells a row, in the film's order) show the
// stamp turned to another second than the frame before: the first never. The stamp's cells are
// among those that change in at most a quarter of the frames (the clock's code on the screen
// changes at nearly every one), three or more of them at once; a frame in which a large part of the
// picture changes (the light, or the camera moving) tells nothing of the stamp, and is left out.
// The clock's own seconds and tenths, on the screen around its code, change as seldom: the stamp is
// the group of such cells, wholly beyond two and a half times the code's size from its middle
// (`code`: { row, column, size } in cells), where the screen's time never reaches, that changes in
// the most frames. A turn is then a frame in which any of its cells changes, be it one stroke of
// one digit.
export function stampTurns(frames, columns, code) {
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
  const candidates = [...new Set(rarelyChangedAt.filter((changed) => changed.length >= 3).flat())];
  const offScreen = (cell) =>
    Math.hypot(Math.floor(cell / columns) - code.row, (cell % columns) - code.column) >
    2.5 * code.size;
  const turnsOf = (group) => {
    const cells = new Set(group);
    return rarelyChangedAt.map((changed) => changed.some((cell) => cells.has(cell)));
  };
  const count = (turns) => turns.filter(Boolean).length;
  const [stampTurned = frames.map(() => false)] = groupsOf(candidates, columns)
    .filter((group) => group.every(offScreen))
    .map(turnsOf)
    .sort((a, b) => count(b) - count(a));
  return stampTurned;
}
