// How the page is laid out, as a person sees it: what reads left to right in a page written right
// to left, and what runs past the viewport's edges.

// Whether the text of the element that the selector finds reads left to right: its first character
// drawn left of its last.
export function readsLeftToRight(page, selector) {
  return page.evaluate((selector) => {
    const text = document.querySelector(selector).firstChild;
    const place = (index) => {
      const range = document.createRange();
      range.setStart(text, index);
      range.setEnd(text, index + 1);
      return range.getBoundingClientRect();
    };
    return place(0).left < place(text.length - 1).left;
  }, selector);
}

// What is drawn beyond the viewport's width, or left of it: text runs and boxes.
export function drawnOutside(page) {
  return page.evaluate(() => {
    const width = document.documentElement.clientWidth;
    const outside = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    while (walker.nextNode()) {
      const range = document.createRange();
      range.selectNodeContents(walker.currentNode);
      for (const box of range.getClientRects()) {
        if (box.width > 0 && (box.left < -0.5 || box.right > width + 0.5)) {
          outside.push(`"${walker.currentNode.textContent}" from ${box.left} to ${box.right}`);
        }
      }
    }
    for (const element of document.body.querySelectorAll("*")) {
      const box = element.getBoundingClientRect();
      if (box.width > 0 && (box.left < -0.5 || box.right > width + 0.5)) {
        outside.push(`${element.tagName} from ${box.left} to ${box.right}`);
      }
    }
    return outside;
  });
}

// The buttons side by side that do not line up: where they wrap, each line of them must start at
// the text's edge (the heading's), left or right as the page is written.
export function misalignedButtons(page) {
  return page.evaluate(() => {
    const rightToLeft = getComputedStyle(document.body).direction === "rtl";
    const heading = document.querySelector("h1").getBoundingClientRect();
    const edge = rightToLeft ? heading.right : heading.left;
    const buttons = [...document.querySelectorAll(".buttons button")].filter((button) =>
      button.checkVisibility({ visibilityProperty: true }),
    );
    const rows = Map.groupBy(buttons, (button) => Math.round(button.getBoundingClientRect().top));
    const misaligned = [];
    for (const row of rows.values()) {
      const starts = row.map((button) => {
        const box = button.getBoundingClientRect();
        return rightToLeft ? box.right : box.left;
      });
      const first = rightToLeft ? Math.max(...starts) : Math.min(...starts);
      if (Math.abs(first - edge) > 0.5) {
        misaligned.push(`${row.map((button) => button.id)} start at ${first}, the text at ${edge}`);
      }
    }
    return misaligned;
  });
}
