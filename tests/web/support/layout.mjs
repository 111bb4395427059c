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
