// The outcome of a write, under the button, in the language shown: its first line, then the tag
// line (as code) and advice where given, by their texts' keys. Kept, so that a change of language
// shows it again.
import { leftToRight, paragraph } from "./texts.js";

const outcome = document.getElementById("outcome");
let shownOutcome;

export function showOutcome(heading, line, advice) {
  shownOutcome = { heading, line, advice };
  showOutcomeAgain();
}

export function clearOutcome() {
  shownOutcome = undefined;
  outcome.replaceChildren();
}

export function showOutcomeAgain() {
  if (shownOutcome === undefined) {
    return;
  }
  const { heading, line, advice } = shownOutcome;
  const paragraphs = [paragraph(heading)];
  if (line !== undefined) {
    const code = document.createElement("p");
    code.append(leftToRight(line, "code"));
    paragraphs.push(code);
  }
  if (advice !== undefined) {
    paragraphs.push(paragraph(advice));
  }
  outcome.replaceChildren(...paragraphs);
}
