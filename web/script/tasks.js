// The page's work a step a task: on a slow phone, whose processor runs the page's script several
// times slower than a computer's, each task stays short, and the page answers between them.

// A promise that settles in a task of its own, after the tasks that the browser has waiting.
export function nextTask() {
  return new Promise((resolve) => setTimeout(resolve));
}

// Runs each step in a task of its own, in order; settles once the last has run.
export async function stepByStep(...steps) {
  for (const step of steps) {
    await nextTask();
    step();
  }
}
