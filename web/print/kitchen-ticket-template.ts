import { BOLD_14, BOLD_16, RULE, block, rowHtml } from './html-parts';
import type { KitchenTicketView } from './print-views';
import { dateTime, digits, text } from './print-text';

/**
 * A ticket for one kitchen station: large type, no prices, no brand line. The count and its unit
 * stay whole on their line beside a name of any length, so the cook always reads how many.
 */
export function renderKitchenTicketHtml(view: KitchenTicketView): string {
  const cell = `style="${BOLD_14}"`;
  const lines = view.lines
    .map(
      (line) =>
        `<tr><td class="name" ${cell}>${text(line.kalaName)}</td>` +
        `<td class="center count" ${cell}>${digits(line.teadad)} ${text(line.vahedName)}</td></tr>`,
    )
    .join('');
  return (
    block(text(view.istgahName), 'center doc-head', BOLD_16) +
    RULE +
    (view.mizName ? rowHtml('میز', text(view.mizName), '', BOLD_14) : '') +
    rowHtml('اپراتور', text(view.karbarName)) +
    rowHtml('ساعت', dateTime(view.tarikh)) +
    RULE +
    `<table><tbody>${lines}</tbody></table>`
  );
}
