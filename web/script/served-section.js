// A section of the served site that takes a file, chosen or dropped onto it, and hands it to a
// module served beside the page (`take(file, page)`), fetched when the first file comes: the page
// carries only what its kit's copy needs too. Returns what shows the module's answer again, in the
// language shown (the module's `showAgain`), once it has come.
export function handFilesTo(section, moduleName, page) {
  let module;
  const hand = (file) => {
    if (file !== undefined) {
      module ??= import(moduleName);
      module.then(
        ({ take }) => take(file, page),
        () => (module = undefined),
      );
    }
  };
  section.onchange = ({ target }) => hand(target.files[0]);
  section.ondragover = (event) => event.preventDefault();
  section.ondrop = (event) => {
    event.preventDefault();
    hand(event.dataTransfer.files[0]);
  };
  return () => module?.then(({ showAgain }) => showAgain());
}
