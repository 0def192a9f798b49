// Public surface of the kitchen display: the page, the default import of its route.
export { default } from "./KitchenDisplayPage";
