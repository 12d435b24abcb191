import { BOLD_14, BOLD_16, RULE, block, countCell, rowHtml } from './html-parts';
import type { KitchenTicketView } from './print-views';
import { dateTime, text } from './print-text';

/**
 * A ticket for one kitchen station: large type, no prices, no brand line. The count never breaks,
 * so the cook always reads how many; a unit too long to sit beside it goes under it (the style
 * sheet keeps the count column to less than half the ticket, so the names keep their room, as on
 * the exit slip).
 */
export function renderKitchenTicketHtml(view: KitchenTicketView): string {
  const cell = `style="${BOLD_14}"`;
  const lines = view.lines
    .map(
      (line) =>
        `<tr><td class="name" ${cell}>${text(line.kalaName)}</td>` +
        `${countCell(line.teadad, line.vahedName, 'center', BOLD_14)}</tr>`,
    )
    .join('');
  return (
    block(text(view.istgahName), 'center doc-head', BOLD_16) +
    RULE +
    (view.mizName ? rowHtml('میز', text(view.mizName), '', BOLD_14) : '') +
    rowHtml('اپراتور', text(view.karbarName)) +
    rowHtml('ساعت', dateTime(view.tarikh)) +
    RULE +
    `<table class="count-lines ticket-lines"><tbody>${lines}</tbody></table>`
  );
}
