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

// A promise that settles once the page's first contentful paint is on the screen, in a task of its
// own after it: work that would hold the first frame back, such as a request or a worker's start,
// waits for it. Where the browser does not tell of its paints, at once.
export function firstPaintShown() {
  return new Promise((resolve) => {
    if (PerformanceObserver.supportedEntryTypes?.includes("paint")) {
      new PerformanceObserver((entries) => {
        if (entries.getEntriesByName("first-contentful-paint").length > 0) {
          setTimeout(resolve);
        }
      }).observe({ type: "paint", buffered: true });
    } else {
      resolve();
    }
  });
}
